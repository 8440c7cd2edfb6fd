// Scripts with names of every sort, run by the built tilmak: a run that ends
// with status 0 leaves a .H that gcc compiles as C99 and as C89, and an .EQU
// that a MASM-style assembler takes (llvm-ml, where it is installed), with
// one symbol per item; a name that would break them stops the run at its
// line, and one the scan changes is warned about with what the .H holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"
#include "support/shell.h"

namespace tilmak::test {
namespace {

// Art of one colour: nothing grabbed is background alone, and as a mask
// (an even EGA colour) it is opaque.
std::string Screen() {
    // Four planes give sixteen colours, so the 2 that fills the picture fits.
    IlbmOptions o;
    o.planes = 4;
    auto b = MakeILBM(MakePicture(320, 200, 2), o);
    // Built from a pair of iterators, so zero bytes in the image stay in the string.
    return std::string(b.begin(), b.end());
}

// One script with the outcome it must have. Both tests go through the same table: the C test runs
// every entry, the assembler test just those with status 0.
struct Project {
    const char* what;
    std::string script;   // its lines, joined with CR LF
    int status;
    std::vector<std::string> err;   // each on standard error, in this order
};

// The last line gets its CR LF too. As the scripts open with BEGIN, each GRAB and EXTERN line has
// a newline before it, which the item count of the C test relies on.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

// The caller owns the folder, so the header sources are still there to be read and compiled after
// the run. One image serves as the screen and as its mask, and A.BIN stands behind every EXTERN.
RunResult RunProject(const TempDir& dir, const Project& p) {
    dir.Write("TITLEE.LBM", Screen());
    dir.Write("TITLEME.LBM", Screen());
    dir.Write("A.BIN", "abc");
    dir.Write("T.SCR", p.script);
    return RunTilmak(dir.path(), {"-E", "-F", "T.SCR"});
}

const std::vector<Project>& Projects() {
    static const std::vector<Project> all = {
        {"names of every kind that work as they are",
         Lines({"BEGIN X", "EXTERN PALETTE,A.BIN", "EXTERN _DATA,A.BIN", "EXTERN NOTES ,A.BIN",
                "EXTERN STRUCTPICM,A.BIN",   // no masked pictures: the .H has no table of that name
                "START PIC", "LOAD TITLE", "LUMP SCENERY", "GRAB 0,0,4,4,TITLE", "GRAB 4,0,4,4,MAP", "ENDLUMP",
                "LUMP  SPACED", "GRAB 8,0,4,4,MY_PIC2", "GRAB 12,0,4,4,NUMPICS", "ENDLUMP",
                "LUMP ABCDEFGHIJKLMNOPQRS", "GRAB 16,0,4,4,A1", "ENDLUMP", "START SPRITES", "LOAD TITLE",
                "GRAB 0,0,2,2,0,0,0,0,PLAYER", "GRAB 2,0,2,2,0,0,0,0,PLAYER2 OX=1", "GRAB 4,0,2,2,0,0,0,0,STRUCT",
                "GRAB 6,0,2,2,0,0,0,0,TITLE", "END"}),
         0, {}},
        {"names the scan changes",
         Lines({"BEGIN X", "EXTERN 12_X,A.BIN", "START PIC", "LOAD TITLE", "GRAB 0,0,4,4,3D", "GRAB 4,0,4,4,2_PLAYER",
                "LUMP ABCDEFGHIJKLMNOPQRSTUV", "GRAB 8,0,4,4,HOUSE ", "ENDLUMP", "LUMP TREES ",
                "GRAB 12,0,4,4,TREE\t", "ENDLUMP", "START SPRITES", "LOAD TITLE", "GRAB 0,0,2,2,0,0,0,0,-HERO",
                "END"}),
         0,
         {"T.SCR:2: warning: '12' before the EXTERN name '_X' is left out",
          "T.SCR:5: warning: '3' before the PIC name 'D' is left out (a name begins with a letter): the .H calls "
          "it DPIC\n",
          "T.SCR:6: warning: '2_' before the PIC name 'PLAYER' is left out", "the .H calls it PLAYERPIC\n",
          "T.SCR:7: warning: the LUMP name 'ABCDEFGHIJKLMNOPQRSTUV' is cut to its first 19 characters: the .H "
          "calls it ABCDEFGHIJKLMNOPQRS_LUMP_START and ABCDEFGHIJKLMNOPQRS_LUMP_END\n",
          "T.SCR:8: warning: the blank at the end of the PIC name 'HOUSE ' is left out: the .H calls it HOUSEPIC\n",
          "T.SCR:10: warning: the blank at the end of the LUMP name 'TREES ' is left out",
          "T.SCR:11: warning: the tab at the end of the PIC name 'TREE\t' is left out: the .H calls it TREEPIC\n",
          "T.SCR:15: warning: '-' before the SPRITE name 'HERO' is left out"}},
        {"a picture named twice",
         Lines({"BEGIN X", "START PIC", "LOAD TITLE", "GRAB 0,0,4,4,TITLE", "GRAB 4,0,4,4,MAP",
                "GRAB 8,0,4,4,TITLE", "END"}),
         1,
         {"T.SCR:6: error: the PIC name 'TITLE' gives the .H TITLEPIC a second time: the PIC name 'TITLE' on line 4 "
          "gave it first\nGRAB 8,0,4,4,TITLE\n",
          "T.SCR:4: note: the PIC name 'TITLE' gives TITLEPIC here\nGRAB 0,0,4,4,TITLE\n"}},
        {"one symbol from two kinds",
         Lines({"BEGIN X", "START PIC", "LOAD TITLE", "GRAB 0,0,4,4,TITLE", "EXTERN TITLEPIC,A.BIN", "END"}), 1,
         {"T.SCR:5: error: the EXTERN name 'TITLEPIC' gives the .H TITLEPIC a second time: the PIC name 'TITLE' on "
          "line 4 gave it first\n"}},
        {"two lumps of one name",
         Lines({"BEGIN X", "START PIC", "LOAD TITLE", "LUMP LEVEL1", "GRAB 0,0,4,4,A", "ENDLUMP", "LUMP LEVEL1",
                "GRAB 4,0,4,4,B", "ENDLUMP", "END"}),
         1, {"T.SCR:7: error: the LUMP name 'LEVEL1' gives the .H LEVEL1_LUMP_START a second time"}},
        {"a dash", Lines({"BEGIN X", "START PIC", "LOAD TITLE", "GRAB 0,0,4,4,MY-PIC", "END"}), 1,
         {"T.SCR:4: error: the PIC name 'MY-PIC' holds '-', which no C or assembler symbol can hold\n"}},
        {"a dot", Lines({"BEGIN X", "START SPRITES", "LOAD TITLE", "GRAB 0,0,2,2,0,0,0,0,B.C", "END"}), 1,
         {"T.SCR:4: error: the SPRITE name 'B.C' holds '.', which no C or assembler symbol can hold\n"}},
        {"a digit first",
         Lines({"BEGIN X", "START PIC", "LOAD TITLE", "LUMP 3D", "GRAB 0,0,4,4,A", "ENDLUMP", "END"}), 1,
         {"T.SCR:4: error: the LUMP name '3D' begins with '3', and no C or assembler symbol can begin with a "
          "digit\n"}},
        {"a name the .H defines itself",
         Lines({"BEGIN X", "START PIC", "LOAD TITLE", "GRAB 0,0,4,4,STRUCT", "END"}), 1,
         {"T.SCR:4: error: the PIC name 'STRUCT' gives STRUCTPIC, a name the .H and .EQU define themselves\n"}},
        {"an EXTERN named as a count", Lines({"BEGIN X", "EXTERN NUMPICS,A.BIN", "END"}), 1,
         {"T.SCR:2: error: the EXTERN name 'NUMPICS' gives NUMPICS"}},
        {"an EXTERN named as a table this run has",
         Lines({"BEGIN X", "EXTERN STRUCTPIC,A.BIN", "START PIC", "LOAD TITLE", "GRAB 0,0,4,4,A", "END"}), 1,
         {"T.SCR:2: error: the EXTERN name 'STRUCTPIC' gives STRUCTPIC, which the .H and .EQU define themselves "
          "for the picture table\nEXTERN STRUCTPIC,A.BIN\n"}},
        {"an assembler word", Lines({"BEGIN X", "EXTERN END,A.BIN", "END"}), 1,
         {"T.SCR:2: error: the EXTERN name 'END' is a reserved word of the assembler"}},
    };
    return all;
}

// The symbols a header source defines, in order: enumerators and #defines
// of the .H, equates of the .EQU.
std::vector<std::string> Symbols(const std::string& text, bool c) {
    // Two tabs and then a name character: a comment line inside the enumeration has a slash there
    // and is passed over.
    static const std::regex enumerator(R"(^\t\t([A-Za-z0-9_]+))");
    static const std::regex define(R"(^#define\s+(\S+))");
    // Leaving the semicolon out of the name keeps lines that are assembler comments from counting
    // as equates.
    static const std::regex equate(R"(^\s*([^\s;=]+)\s*=)");
    std::vector<std::string> all;
    std::istringstream in(text);
    std::string line;
    // Splitting at the newline leaves the carriage return on the line; the name groups all stop
    // before it, so it never becomes part of a symbol.
    while (std::getline(in, line)) {
        std::smatch m;
        if (c ? (std::regex_search(line, m, enumerator) || std::regex_search(line, m, define))
              : std::regex_search(line, m, equate))
            all.push_back(m[1]);
    }
    return all;
}

// A set's insert reports false in its second member for a value already held, so each repeat is
// named on its own and the check goes on to the rest.
void ExpectDistinct(const std::vector<std::string>& symbols, const char* file) {
    std::set<std::string> seen;
    for (const std::string& s : symbols) EXPECT_TRUE(seen.insert(s).second) << s << " twice in the " << file;
}

bool HaveGcc() { return Shell("command -v gcc >/dev/null 2>&1").status == 0; }

// llvm-ml is a MASM-compatible assembler; Debian ships it with LLVM.
std::string Assembler() {
    // The plain command is tried first, and the versioned names and folders only if it isn't on
    // the path. Patterns that match nothing make ls complain, which is thrown away.
    Ran r = Shell("command -v llvm-ml || ls /usr/bin/llvm-ml-* /usr/lib/llvm-*/bin/llvm-ml 2>/dev/null");
    std::istringstream in(r.out);
    std::string first;
    // Several installed versions give several lines, of which the first is taken. With no output
    // the string stays empty, and the caller skips its test on that.
    std::getline(in, first);
    return first;
}

// Each text is sought from the end of the one before, which enforces the order and lets a warning
// be given in two parts: "'2_' before the PIC name 'PLAYER' is left out", then "the .H calls it
// PLAYERPIC". A text that isn't found leaves the position alone, so those after it are still
// checked.
void ExpectErrors(const Project& p, const RunResult& r) {
    size_t at = 0;
    for (const std::string& e : p.err) {
        const size_t found = r.err.find(e, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << e << "\nin:\n" << r.err;
        if (found != std::string::npos) at = found + e.size();
    }
    // A warning that the table doesn't list passes here; an error in a run that ends with status 0
    // does not.
    if (p.status == 0) {
        EXPECT_EQ(r.err.find("error:"), std::string::npos) << r.err;
    }
}

// A file of the game that includes the .H and uses its enumeration.
const std::string USE = "int main(void) { graphicnums n = ENUMEND; return (int)n - NUMCHUNKS; }\n";

TEST(HeaderNames, TheHeaderCompilesAsC99AndC89) {
    if (!HaveGcc()) GTEST_SKIP() << "gcc is not installed: the .H files are not compiled";
    for (const Project& p : Projects()) {
        SCOPED_TRACE(p.what);
        TempDir dir;
        RunResult r = RunProject(dir, p);
        // A wrong status ends the whole test, as there may be no header to go on with; the
        // projects after this one are then not run.
        ASSERT_EQ(r.status, p.status) << r.err << r.out;
        ExpectErrors(p, r);
        if (p.status != 0) {
            // A name that stops the run must leave no header at all, not even a partial one.
            EXPECT_FALSE(dir.Exists("GFXE_X.H"));
            continue;
        }
        const std::string h = dir.ReadText("GFXE_X.H");
        ExpectDistinct(Symbols(h, true), ".H");
        // One enumerator for each picture, sprite and EXTERN, and ENUMEND.
        size_t items = 1;
        // Starts at 1 for ENUMEND. The first project has 4 EXTERN and 9 GRAB lines, which makes
        // 14.
        for (const std::string& line : {std::string("\nGRAB "), std::string("\nEXTERN ")})
            for (size_t at = p.script.find(line); at != std::string::npos; at = p.script.find(line, at + 1)) items++;
        // The header is searched as one text here, not line by line as in Symbols, so the newline
        // before the tabs is spelled out.
        const std::regex enumerator(R"((^|\n)\t\t[A-Za-z0-9_])");
        EXPECT_EQ(size_t(std::distance(std::sregex_iterator(h.begin(), h.end(), enumerator), {})), items) << h;
        dir.Write("use.c", "#include \"GFXE_X.H\"\n" + USE);
        const std::string in = "cd '" + dir.path() + "' && ";
        // With -Werror a mere warning fails the project too, and 2>&1 brings gcc's messages into
        // the failure text.
        Ran c99 = Shell(in + "gcc -std=c99 -pedantic-errors -Wall -Werror -c use.c -o use99.o 2>&1");
        EXPECT_EQ(c99.status, 0) << c99.out << h;
        // The .H's comments are //, which C89 lacks and the DOS compilers
        // took; everything else must be C89.
        std::ofstream(dir / "GFX89.H") << std::regex_replace(h, std::regex("//[^\r\n]*"), "");
        // The stream above is a temporary that closes at the end of its statement, so the copy is
        // complete on disk before gcc opens it. Its pattern stops at CR or LF, which keeps the
        // line ends in place.
        dir.Write("use89.c", "#include \"GFX89.H\"\n" + USE);
        Ran c89 = Shell(in + "gcc -std=c89 -pedantic-errors -Wall -Werror -c use89.c -o use89.o 2>&1");
        EXPECT_EQ(c89.status, 0) << c89.out << h;
    }
}

TEST(HeaderNames, TheIncludeAssembles) {
    const std::string ml = Assembler();
    if (ml.empty())
        GTEST_SKIP() << "no MASM-style assembler (llvm-ml, Debian's llvm) is installed: the .EQU files are not "
                        "assembled";
    for (const Project& p : Projects()) {
        // Stopped runs have no .EQU to assemble.
        if (p.status != 0) continue;
        SCOPED_TRACE(p.what);
        TempDir dir;
        RunResult r = RunProject(dir, p);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string equ = dir.ReadText("GFXE_X.EQU");
        ExpectDistinct(Symbols(equ, false), ".EQU");
        // The source has nothing but the include and the END that closes a module, so a failure
        // comes from the equates.
        dir.Write("use.asm", "include GFXE_X.EQU\r\nEND\r\n");
        Ran a = Shell("cd '" + dir.path() + "' && '" + ml + "' -m32 -c -Fo use.obj use.asm 2>&1");
        EXPECT_EQ(a.status, 0) << a.out << equ;
    }
}

}  // namespace
}  // namespace tilmak::test
