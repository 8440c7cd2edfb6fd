// --summary=FILE: after every run, complete or stopped, a JSON object that
// a machine reads instead of the status screen. Read back by python3's
// JSON parser, so what is checked is what any parser sees.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "project.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

namespace fs = std::filesystem;

// Each expression over the parsed object d, one result a line, printed as
// JSON (so null, strings and lists read the same as in the file).
std::vector<std::string> Query(const TempDir& dir, const std::string& file, const std::vector<std::string>& exprs) {
    std::string cmd = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
                      "for e in sys.argv[2:]: print(json.dumps(eval(e), ensure_ascii=False))' '" +
                      (dir / file) + "'";
    for (const std::string& e : exprs) cmd += " \"" + e + "\"";
    cmd += " 2>&1";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    char buf[4096];
    std::string text;
    while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

TEST(Summary, OfACompleteRun) {
    TempDir dir;
    WriteProject(dir);
    fs::create_directory(dir / "gfx");
    ASSERT_EQ(RunTilmak(dir.path(), {"-E", "-OFF", "--out=gfx", "--summary=run.json", "T.SCR"}).status, 0);
    std::vector<std::string> got =
        Query(dir, "run.json",
              {"d['status']", "d['result']", "d['message']", "d['script']", "d['line']", "d['adapter']",
               "d['counts']['PIC']", "d['counts']['TILE16M']", "d['counts']['EXTERN']", "d['chunks']",
               "[f['name'] for f in d['files']]", "d['files'][0]['bytes'] == d['bytes']['compressed']",
               "d['bytes']['original'] > 0", "d['inputs']", "d['warnings']", "d['seconds'] >= 0"});
    std::vector<std::string> want = {
        "0", "\"ok\"", "\"\"", "\"T.SCR\"", "null", "\"EGA\"", "1", "18", "1", "21",
        "[\"gfx/EGAGRAPH.BLD\", \"gfx/EGAHEAD.BLD\", \"gfx/EGADICT.BLD\", \"gfx/GFXINFOE.BLD\", "
        "\"gfx/GFXE_BLD.H\", \"gfx/GFXE_BLD.EQU\"]",
        "true", "true",
        "[\"T.SCR\", \"data/level.bin\", \"art/titlee.lbm\", \"art/tilese.lbm\", \"art/tilesme.lbm\"]", "0", "true"};
    EXPECT_EQ(got, want);
}

// Stops at a line, outside any line and before the script is opened: each
// one is written, with what is known then.
TEST(Summary, OfARunThatStopped) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> args;
        std::vector<std::string> want;   // status, message, line, text, script, warnings
    };
    const std::vector<std::string> fields = {"d['status']", "d['message']", "d['line']", "d['text']", "d['script']",
                                             "d['warnings']", "d['files']", "d['result']"};
    const std::vector<Case> cases = {
        {"an error at a line", kBrokenScript, {"-E", "-OFF", "T.SCR"},
         {"1", "\"ERROR: The PIC 'TITLE' reaches outside the screen!\"", "5", "\"GRAB 38,0,8,8,TITLE\"",
          "\"T.SCR\"", "0"}},
        {"quotes, a backslash and a byte of the code page", "BEGIN BLD\r\nEXTERN A,Q\"\\\xE9.BIN\r\nEND\r\n",
         {"-E", "-OFF", "T.SCR"},
         {"1", "\"The external file 'Q\\\"\\\\\xC3\xA9.BIN' cannot be found!\"", "2",
          "\"EXTERN A,Q\\\"\\\\\xC3\xA9.BIN\"", "\"T.SCR\"", "0"}},
        {"a warning, then a stop", "BEGIN BLD\r\nLAOD X\r\nSTART PIC\r\nLOAD NONE\r\nEND\r\n",
         {"-E", "-OFF", "T.SCR"},
         {"1", "\"The ILBM file 'NONEE.LBM' doesn't exist!\"", "4", "\"LOAD NONE\"", "\"T.SCR\"", "1"}},
        {"an option no run takes", kScript, {"-E", "--threads=0", "T.SCR"},
         {"1", "\"The option --threads=0 needs a number of threads from 1 to 256!\"", "null", "null", "null", "0"}},
        {"no script", kScript, {"-E", "-OFF", "NONE.SCR"},
         {"1", "\"Having problems opening NONE.SCR!\"", "null", "null", "\"NONE.SCR\"", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteProject(dir);
        dir.Write("T.SCR", c.script);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--summary=run.json");
        EXPECT_EQ(RunTilmak(dir.path(), args).status, 1);
        std::vector<std::string> want = c.want;
        want.insert(want.end(), {"[]", "\"error\""});
        EXPECT_EQ(Query(dir, "run.json", fields), want);
    }
}

// The run's own result stands: a summary that cannot be written is a warning.
TEST(Summary, ThatCannotBeWrittenIsAWarning) {
    TempDir dir;
    WriteProject(dir);
    RunResult r = RunTilmak(dir.path(), {"-E", "-OFF", "--summary=none/run.json", "T.SCR"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "tilmak: warning: couldn't write the summary 'none/run.json': No such file or directory\n");
}

// The texts of --help and --version are no run: nothing is written.
TEST(Summary, NotForTheHelpText) {
    TempDir dir;
    EXPECT_EQ(RunTilmak(dir.path(), {"--summary=run.json", "--help"}).status, 0);
    EXPECT_EQ(RunTilmak(dir.path(), {"--summary=run.json", "--version"}).status, 0);
    EXPECT_FALSE(dir.Exists("run.json"));
}

}  // namespace
}  // namespace tilmak::test
