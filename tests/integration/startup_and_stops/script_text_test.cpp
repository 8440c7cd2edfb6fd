// How the text of a script is read and what its diagnostics say of it:
// lines quoted whole whatever they hold, byte order marks and lone CRs, a
// line taken as END, a note after a picture's name.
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

struct Outcome {
    RunResult result;
    std::map<std::string, std::vector<uint8_t>> files;
};

Outcome RunIn(const std::string& script, std::vector<std::string> options) {
    TempDir dir;
    dir.Write("TITLEE.LBM", Screen());
    dir.Write("TITLEME.LBM", Screen());
    dir.Write("A.BIN", "a");
    dir.Write("T.SCR", script);
    options.insert(options.begin(), {"-E", "-F"});
    options.push_back("T.SCR");
    Outcome r{RunTilmak(dir.path(), options), {}};
    r.files = Left(dir);
    return r;
}

// A line that begins with END ends the script, whatever follows on it: when
// keyword lines come after it, the warning says they are not read, and
// --strict stops there. The run itself is the one it always was.
TEST(ScriptText, ALineReadAsEndLeavesTheRestUnread) {
    setenv("SOURCE_DATE_EPOCH", "0", 1);
    const std::string pics = "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nGRAB 0,0,4,4,A\r\n";
    const std::string comment = "; a comment line must not begin with a keyword's letters";
    const struct {
        const char* what;
        std::string script;
        std::string err;   // empty: no warning
    } cases[] = {
        {"prose after END in a section",
         pics + "End of the pictures\r\n; more\r\nSTART PICM\r\nLOAD TITLE\r\n  GRAB 0,0,4,4,B\r\n"
                "GRAB 0,0,4,4,C\r\nEND\r\n",
         "T.SCR:5: warning: the line 'End of the pictures' is read as END, so the script ends at this line: the 4 "
         "keyword lines after it are not read, the first at line 7: 'START PICM'; a note is a line of its own\n"
         "End of the pictures\n"},
        {"a longer word at the top level", "BEGIN X\r\nEndless fun\r\nSTART PIC\r\n",
         "T.SCR:2: warning: 'Endless' is read as the keyword END, so the script ends at this line: the keyword "
         "line after it is not read, line 3: 'START PIC'" + comment + "\nEndless fun\n"},
        {"ENDLUMP before any section", "BEGIN X\r\nENDLUMP\r\nEXTERN A,A.BIN\r\nEND\r\n",
         "T.SCR:2: warning: 'ENDLUMP' is read as the keyword END, so the script ends at this line: the 2 keyword "
         "lines after it are not read, the first at line 3: 'EXTERN A,A.BIN'" + comment + "\nENDLUMP\n"},
        {"keywords in lower case count, comments and indented keywords don't",
         pics + "END of it\r\n; c\r\n\tLOAD X\r\nframes\r\nend\r\n",
         "T.SCR:5: warning: the line 'END of it' is read as END, so the script ends at this line: the keyword line "
         "after it is not read, line 9: 'end'; a note is a line of its own\nEND of it\n"},
        {"a long line's second piece is a line of its own",
         pics + "END " + std::string(75, '.') + "GRAB 0,0,4,4,B\r\n",
         "T.SCR:5: warning: the line 'END " + std::string(75, '.') +
             "' is read as END, so the script ends at this line: the keyword line after it is not read, line 5: "
             "'GRAB 0,0,4,4,B'; a note is a line of its own\nEND " + std::string(75, '.') + "\n"},
        {"only comments after it", pics + "End of it\r\n; done\r\n",
         "T.SCR:5: warning: END takes nothing after it, so 'of it' is ignored; a note is a line of its own\n"
         "End of it\n"},
        {"END alone before keyword lines", pics + "END\r\nSTART PICM\r\nGRAB 0,0,4,4,B\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome plain = RunIn(c.script, {}), quiet = RunIn(c.script, {"--warnings=no"});
        EXPECT_EQ(plain.result.status, 0) << plain.result.out;
        EXPECT_EQ(plain.result.err, c.err);
        EXPECT_EQ(plain.files, quiet.files);
        EXPECT_EQ(plain.result.out, quiet.result.out);
        const Outcome strict = RunIn(c.script, {"--strict"});
        if (c.err.empty()) {
            EXPECT_EQ(strict.result.status, 0);
            continue;
        }
        EXPECT_EQ(strict.result.status, 1);
        std::string first = c.err.substr(0, c.err.find('\n'));
        first.replace(first.find(": warning: "), 11, ": error: ");
        EXPECT_EQ(strict.result.err.substr(0, strict.result.err.find('\n')), first + " (--strict)");
        EXPECT_EQ(strict.files.count("EGAGRAPH.X"), 0u);
    }
}

// A "; note" after a picture's name is left out of it, as the other GRAB
// lines leave theirs out, with a warning: earlier versions took it into the
// name and so into the .H.
TEST(ScriptText, ANoteAfterAPicturesName) {
    setenv("SOURCE_DATE_EPOCH", "0", 1);
    const struct {
        const char* what;
        const char* section;
        std::string grab;
        std::string symbol;    // the line of the .H's picture block
        std::string warning;   // empty: none
    } cases[] = {
        {"a note after blanks", "PIC", "GRAB 0,0,4,4,TITLE ; THE TITLE", "\t\tTITLEPIC=1,",
         "'; THE TITLE' after the PIC name is a note and no part of it: the PIC is named 'TITLE' (earlier versions "
         "named it 'TITLE ; THE TITLE')"},
        {"the note quoted as written", "PIC", "GRAB 0,0,4,4,Title ; the title", "\t\tTITLEPIC=1,",
         "'; the title' after the PIC name is a note and no part of it: the PIC is named 'TITLE' (earlier versions "
         "named it 'TITLE ; THE TITLE')"},
        {"a note run together with the name", "PIC", "GRAB 0,0,4,4,TITLE;X", "\t\tTITLEPIC=1,",
         "';X' after the PIC name is a note and no part of it: the PIC is named 'TITLE' (earlier versions named it "
         "'TITLE;X')"},
        {"a masked picture, a tab before the note", "PICM", "GRAB 0,0,4,4,LOGO\t; logo", "\t\tLOGOPICM=1,",
         "'; logo' after the PICM name is a note and no part of it: the PICM is named 'LOGO' (earlier versions "
         "named it 'LOGO\t; LOGO')"},
        {"a long note no longer makes the name too long", "PIC",
         "GRAB 0,0,4,4,MAP ; the map of the first level, at its full size", "\t\tMAPPIC=1,",
         "'; the map of the first level, at its full size' after the PIC name is a note and no part of it: the PIC "
         "is named 'MAP' (earlier versions named it 'MAP ; THE MAP OF THE FIRST LEVEL, AT ITS FULL SIZE')"},
        {"no note", "PIC", "GRAB 0,0,4,4,MAP", "\t\tMAPPIC=1,", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script =
            std::string("BEGIN X\r\nSTART ") + c.section + "\r\nLOAD TITLE\r\n" + c.grab + "\r\nEND\r\n";
        const Outcome plain = RunIn(script, {});
        EXPECT_EQ(plain.result.status, 0) << plain.result.out;
        EXPECT_EQ(plain.result.err, c.warning.empty() ? "" : "T.SCR:4: warning: " + c.warning + "\n" + c.grab + "\n");
        ASSERT_EQ(plain.files.count("GFXE_X.H"), 1u);
        const std::string header(plain.files.at("GFXE_X.H").begin(), plain.files.at("GFXE_X.H").end());
        EXPECT_NE(header.find("\r\n" + c.symbol + "\r\n"), std::string::npos) << header;
        if (c.warning.empty()) continue;
        const Outcome strict = RunIn(script, {"--strict"});
        EXPECT_EQ(strict.result.status, 1);
        EXPECT_EQ(strict.files.count("GFXE_X.H"), 0u);
    }
}

}  // namespace
}  // namespace tilmak::test
