// How the text of a script is read and what its diagnostics say of it:
// lines quoted whole whatever they hold, byte order marks and lone CRs.
#include <gtest/gtest.h>

#include <map>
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

std::string Screen() {
    auto b = MakeILBM(MakePicture(320, 200, 2));
    return std::string(b.begin(), b.end());
}

std::map<std::string, std::vector<uint8_t>> Left(const TempDir& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& n : dir.Files()) files[n] = dir.Read(n);
    return files;
}

// A script saved with a byte order mark, or with the line ends of an old
// Mac editor, is read as the same script with CR LF: the same package, on
// one thread or with the LOADs read ahead, and a note for each.
TEST(ScriptText, ByteOrderMarksAndLoneCRs) {
    setenv("SOURCE_DATE_EPOCH", "0", 1);
    const std::vector<std::string> lines = {"BEGIN X", "START PIC", "LOAD TITLE", "GRAB 0,0,4,4,A",
                                            "START PICM", "LOAD TITLE", "GRAB 4,0,4,4,B", "END"};
    const std::string bom = "\xEF\xBB\xBF";
    const std::string bomNote = "T.SCR:1: note: the script begins with a UTF-8 byte order mark (EF BB BF); it is skipped\n";
    auto crNote = [](int line) {
        return "T.SCR:" + std::to_string(line) +
               ": note: this line ends in a CR alone, as old Mac editors end lines; every lone CR is read as a line "
               "end\n";
    };
    auto joined = [&](const std::vector<const char*>& ends) {
        std::string s;
        for (size_t i = 0; i < lines.size(); i++) s += lines[i] + ends[i % ends.size()];
        return s;
    };
    const struct {
        const char* what;
        std::string script;
        std::string err;
    } cases[] = {
        {"CR LF", joined({"\r\n"}), ""},
        {"a byte order mark", bom + joined({"\r\n"}), bomNote},
        {"lone CRs", joined({"\r"}), crNote(1)},
        {"lone CRs after a mark", bom + joined({"\r"}), bomNote + crNote(1)},
        {"lone CRs from the third line on, noted once", joined({"\r\n", "\n", "\r"}), crNote(3)},
    };
    TempDir first;
    first.Write("TITLEE.LBM", Screen());
    first.Write("TITLEME.LBM", Screen());
    first.Write("T.SCR", cases[0].script);
    ASSERT_EQ(RunTilmak(first.path(), {"-E", "-F", "--threads=1", "T.SCR"}).status, 0);
    const auto want = Left(first);
    for (const auto& c : cases)
        for (const char* threads : {"--threads=1", "--threads=4"}) {
            SCOPED_TRACE(std::string(c.what) + " " + threads);
            TempDir dir;
            dir.Write("TITLEE.LBM", Screen());
            dir.Write("TITLEME.LBM", Screen());
            dir.Write("T.SCR", c.script);
            RunResult r = RunTilmak(dir.path(), {"-E", "-F", threads, "T.SCR"});
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.err, c.err);
            auto got = Left(dir);
            got["T.SCR"] = want.at("T.SCR");
            EXPECT_EQ(got, want);
            // Notes are no warnings: --strict runs on, --warnings=no is quiet.
            TempDir strict;
            strict.Write("TITLEE.LBM", Screen());
            strict.Write("TITLEME.LBM", Screen());
            strict.Write("T.SCR", c.script);
            EXPECT_EQ(RunTilmak(strict.path(), {"-E", "-F", "--strict", threads, "T.SCR"}).status, 0);
            RunResult q = RunTilmak(strict.path(), {"-E", "-F", "--warnings=no", threads, "T.SCR"});
            EXPECT_EQ(q.status, 0);
            EXPECT_EQ(q.err, "");
        }
}

// Lines ended by lone CRs count as lines: a stop names its own line.
TEST(ScriptText, AStopAfterLoneCRsNamesItsLine) {
    TempDir dir;
    dir.Write("T.SCR", "\xEF\xBB\xBF" "BEGIN X\r\rSTART PIC\rLOAD NONE\rEND\r");
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "T.SCR"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find("T.SCR:4: note: looked for")),
              "T.SCR:1: note: the script begins with a UTF-8 byte order mark (EF BB BF); it is skipped\n"
              "T.SCR:1: note: this line ends in a CR alone, as old Mac editors end lines; every lone CR is read as a "
              "line end\n"
              "T.SCR:4: error: The ILBM file 'NONEE.LBM' doesn't exist!\nLOAD NONE\n");
}

}  // namespace
}  // namespace tilmak::test
