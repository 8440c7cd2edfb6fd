// The strings of the JSON summary: whatever a message holds, the file parses.
#include <gtest/gtest.h>

#include <string>

#include "driver/summary.h"

namespace tilmak {
namespace {

TEST(JsonString, EscapesWhatJsonCannotHoldAsItIs) {
    struct Case {
        std::string text;
        const char* json;
    } cases[] = {
        {"plain words", "\"plain words\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\ART", "\"C:\\\\ART\""},
        {"two\nlines\r\tand a tab", "\"two\\nlines\\r\\tand a tab\""},
        {std::string("nul\0bell\x07", 9), "\"nul\\u0000bell\\u0007\""},
        {"\x7f\xe9\xff", "\"\\u007f\\u00e9\\u00ff\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

}  // namespace
}  // namespace tilmak
