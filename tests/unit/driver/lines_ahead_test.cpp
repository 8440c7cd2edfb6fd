// The rest of the script read ahead, as the interpreter would read it on,
// and the reader left where it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/state.h"
#include "driver/script.h"

namespace tilmak {
namespace {

TEST(LinesAhead, NumberedAsReadAndTheReaderPutBack) {
    const std::string a78(78, 'A');
    const struct {
        const char* what;
        std::string bytes;
        int readFirst;                     // lines read before the look
        std::vector<std::string> ahead;    // "number:text"
        std::vector<std::string> after;    // the lines then read
    } cases[] = {
        {"after a line", "A\r\nB\r\nC\nD", 1, {"2:B", "3:C", "4:D"}, {"B\r\n", "C\r\n", "D"}},
        {"between the pieces of a line, its LF still to come", a78 + "\nX\n", 1, {"1:", "2:X"}, {"\n", "X\r\n"}},
        {"before the first line, a byte order mark and lone CRs", "\xEF\xBB\xBF" "A\rB\r", 0, {"1:A", "2:B"},
         {"A\r\n", "B\r\n"}},
        {"at the end", "A\r\n", 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScript();
        scriptfile = std::tmpfile();
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), scriptfile);
        std::rewind(scriptfile);
        for (int i = 0; i < c.readFirst; i++) ASSERT_TRUE(ReadScriptLine());
        std::vector<std::string> ahead;
        for (const LineAhead& l : LinesAhead()) ahead.push_back(std::to_string(l.line) + ":" + l.text);
        EXPECT_EQ(ahead, c.ahead);
        std::vector<std::string> after;
        while (ReadScriptLine()) after.push_back(string);
        EXPECT_EQ(after, c.after);
        ResetScript();
    }
}

}  // namespace
}  // namespace tilmak
