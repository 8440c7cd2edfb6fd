// Script lines as the DOS program read them: at most 79 bytes up to and with
// the line feed, the rest of a longer line read as a line of its own, a
// lone LF or CR taken as CR LF, and a byte order mark at the start skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/state.h"
#include "driver/script.h"
#include "driver/startup.h"

namespace tilmak {
namespace {

std::vector<std::string> Lines(const std::string& bytes) {
    ResetScript();
    scriptfile = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), scriptfile);
    std::rewind(scriptfile);
    std::vector<std::string> lines;
    while (ReadScriptLine()) lines.push_back(string);
    EXPECT_FALSE(ReadScriptLine()) << "the end of the file stays the end";
    ResetScript();
    return lines;
}

TEST(ScriptReader, LinesTable) {
    const std::string a77(77, 'A'), a78(78, 'A'), a100(100, 'B');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF lines", "BEGIN X\r\nEND\r\n", {"BEGIN X\r\n", "END\r\n"}},
        {"lone LF lines", "BEGIN X\nEND\n", {"BEGIN X\r\n", "END\r\n"}},
        {"mixed ends", "A\r\nB\nC\r\n", {"A\r\n", "B\r\n", "C\r\n"}},
        {"blank lines", "\n\r\n\n", {"\r\n", "\r\n", "\r\n"}},
        {"77 characters fit one read", a77 + "\r\n", {a77 + "\r\n"}},
        {"77 characters and a lone LF", a77 + "\n", {a77 + "\r\n"}},
        {"78 characters leave the LF for the next read", a78 + "\r\nX\r\n", {a78 + "\r", "\n", "X\r\n"}},
        {"78 characters and a lone LF read the same", a78 + "\nX\n", {a78 + "\r", "\n", "X\r\n"}},
        {"a long line in pieces of 79", a100 + "\r\n", {std::string(79, 'B'), std::string(21, 'B') + "\r\n"}},
        {"no line end at the end", "BEGIN X\r\nEND", {"BEGIN X\r\n", "END"}},
        {"a CR alone ends a line", "A\rB\r\n", {"A\r\n", "B\r\n"}},
        {"CR-only lines", "BEGIN X\rEND\r", {"BEGIN X\r\n", "END\r\n"}},
        {"blank lines of lone CRs", "A\r\rB", {"A\r\n", "\r\n", "B"}},
        {"78 characters and a lone CR read as with CR LF", a78 + "\rX\r", {a78 + "\r", "\n", "X\r\n"}},
        {"CR CR LF keeps both CRs", "A\r\r\n", {"A\r\r\n"}},
        {"CR CR LF after a lone CR", "A\r\r\r\nB", {"A\r\n", "\r\r\n", "B"}},
        {"a byte order mark is skipped", "\xEF\xBB\xBF" "BEGIN X\r\n", {"BEGIN X\r\n"}},
        {"lines are counted from behind the mark", "\xEF\xBB\xBF" + a100 + "\r\n",
         {std::string(79, 'B'), std::string(21, 'B') + "\r\n"}},
        {"a mark and nothing else", "\xEF\xBB\xBF", {}},
        {"the mark cut short is text", "\xEF\xBBX\r\n", {"\xEF\xBBX\r\n"}},
        {"a mark on a later line is text", "A\r\n\xEF\xBB\xBF" "B\r\n", {"A\r\n", "\xEF\xBB\xBF" "B\r\n"}},
        {"the end-of-file mark is read as a byte", "END\r\n\x1A", {"END\r\n", "\x1A"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lines(c.bytes), c.lines);
    }
}

TEST(ScriptReader, LineIsUpToTheNulTheBufferHolds) {
    // A 0 byte in a line ends it for every test that follows.
    std::vector<std::string> got = Lines(std::string("FRAC 5\0X\r\n", 10));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "FRAC 5");
}

}  // namespace
}  // namespace tilmak
