// How the bytes of a script reach its diagnostics: lines quoted whole,
// whatever they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

using namespace std::string_literals;

// A 0 byte in a quoted line is shown, and the line keeps its end: the next
// diagnostic starts a line of its own.
TEST(ScriptText, ALineWithANulIsQuotedWhole) {
    TempDir dir;
    dir.Write("T.SCR", "BEGIN X\r\nFrac\0tion\r\nGARB 1\r\nEND\r\n"s);
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "T.SCR"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err,
              "T.SCR:2: warning: 'Frac\\0tion' is read as the keyword FRAC; a comment line must not begin with a "
              "keyword's letters\nFrac\\0tion\n"
              "T.SCR:3: warning: 'GARB' is no keyword, so the line is a comment (did you mean GRAB?)\nGARB 1\n");
}

}  // namespace
}  // namespace tilmak::test
