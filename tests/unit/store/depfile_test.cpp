// The names of a dependency file as make and ninja read them back.
#include <gtest/gtest.h>

#include <string>

#include "store/depfile.h"

namespace tilmak {
namespace {

TEST(DepEscape, KeepsEveryNameWhatItIs) {
    struct Case {
        const char* name;
        const char* written;
    } cases[] = {
        {"art/tilese.lbm", "art/tilese.lbm"},
        {"my art/a b.lbm", "my\\ art/a\\ b.lbm"},
        {"tab\there", "tab\\\there"},
        {"cost$5#2", "cost$$5\\#2"},
        // A backslash before a blank is doubled, or it would escape the escape.
        {"dir\\ x", "dir\\\\\\ x"},
        {"dir\\\\ x", "dir\\\\\\\\\\ x"},
        {"back\\slash", "back\\slash"},
    };
    for (const Case& c : cases) EXPECT_EQ(DepEscape(c.name), c.written) << c.name;
}

}  // namespace
}  // namespace tilmak
