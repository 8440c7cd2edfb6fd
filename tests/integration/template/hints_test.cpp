// What tilmak-template says to put in the script: every GRAB it names is one
// tilmak takes on the page it wrote, and what it says of the slot numbers is
// what tilmak does with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/pagerules.h"
#include "support/run_tilmak.h"
#include "support/shell.h"

namespace tilmak::test {
namespace {

Ran Template(const TempDir& dir, const std::string& args) {
    return Shell("cd " + dir.path() + " && " + TILMAK_TEMPLATE_EXE + " " + args + " 2>&1");
}

// The number that follows the first `after` in text; -1 when there is none.
int NumberAfter(const std::string& text, const std::string& after) {
    const size_t at = text.find(after);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + after.size());
}

RunResult Grab(const TempDir& dir, const std::string& kind, const std::string& grab, const char* adapter) {
    dir.Write("T.SCR", "BEGIN T\r\nSTART " + kind + "\r\nLOAD page\r\n" + grab + "\r\nEND\r\n");
    return RunTilmak(dir.path(), {adapter, "-F", "T.SCR"});
}

TEST(TemplateHints, TheTileCountsShownAreOnesGrabTakes) {
    for (const pagerules::TileGrid& g : pagerules::kTileGrids) {
        const std::string kind = std::string(g.types).substr(0, std::string(g.types).find(','));
        SCOPED_TRACE(kind);
        TempDir dir;
        const Ran t = Template(dir, kind + " -E page");
        ASSERT_EQ(t.status, 0) << t.out;
        // The hint from its GRAB on, to the end of its line.
        const size_t from = t.out.find("GRAB", t.out.find("In the script:"));
        ASSERT_NE(from, std::string::npos) << t.out;
        const std::string hint = t.out.substr(from, t.out.find('\n', from) - from);
        EXPECT_NE(hint.find("GRAB (the whole page)"), std::string::npos) << hint;
        const int most = NumberAfter(hint, "n at most ");
        EXPECT_EQ(most, g.maxCount) << hint;
        // Every number of the hint, as a GRAB: taken (the whole page alone is GRAB).
        for (size_t at = hint.find_first_of("0123456789"); at != std::string::npos;
             at = hint.find_first_of("0123456789", hint.find_first_not_of("0123456789", at))) {
            const int n = std::atoi(hint.c_str() + at);
            const RunResult r = Grab(dir, kind, "GRAB " + std::to_string(n), "-E");
            EXPECT_EQ(r.status, 0) << "GRAB " << n << ": " << r.out;
        }
        EXPECT_EQ(Grab(dir, kind, "GRAB", "-E").status, 0);
        EXPECT_EQ(Grab(dir, kind, "GRAB " + std::to_string(g.fullCount), "-E").status, g.fullCount > g.maxCount);
    }
}

// The 8x8 pages say their numbers are slot numbers that close up without
// -T8; a page of art in every slot but the marked one shows it.
TEST(TemplateHints, EightByEightPagesTellHowTheirTilesAreNumbered) {
    for (const char* kind : {"TILE8", "ALT8", "TILE16"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const Ran t = Template(dir, std::string(kind) + " -E page");
        ASSERT_EQ(t.status, 0) << t.out;
        const bool set = std::string(kind) != "TILE16";
        EXPECT_EQ(t.out.find("the tile numbers with -T8 only") != std::string::npos, set) << t.out;
        EXPECT_EQ(t.out.find("slot 4 is tile 3") != std::string::npos, set) << t.out;
        EXPECT_EQ(t.out.find("an empty slot keeps its number") != std::string::npos, !set) << t.out;
        // The run says the same of the page: its slot 3 carries the mark.
        const RunResult r = Grab(dir, kind, "GRAB 36", "-E");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.err.find("tile numbers close up") != std::string::npos, false)
            << "blank slots hold no art to move: " << r.err;
    }
}

TEST(TemplateHints, TheFontGrabShownTakesThePagesCells) {
    struct Case {
        const char* args;
        int height, first;
        bool wholePage;   // the GRAB takes every cell of the page
    } cases[] = {
        {"FONT -E", 10, 0, true},
        {"FONT -C --width=1 --first=32", 10, 32, true},
        {"FONTM -V --width=20 --height=15", 15, 0, false},
        {"FONTM -E --width=3 --height=9 --first=200", 9, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        const Ran t = Template(dir, std::string(c.args) + " page");
        ASSERT_EQ(t.status, 0) << t.out;
        const std::string prefix = "GRAB ";
        const size_t at = t.out.find(prefix, t.out.find("In the script:"));
        ASSERT_NE(at, std::string::npos) << t.out;
        const std::string grab = t.out.substr(at, t.out.find(' ', at + prefix.size()) - at);
        const int amount = std::atoi(grab.c_str() + prefix.size());
        EXPECT_EQ(grab, prefix + std::to_string(amount) + "," + std::to_string(c.height) + "," +
                            std::to_string(c.first))
            << "no placeholder: " << t.out;
        EXPECT_GT(amount, 0);
        EXPECT_LE(c.first + amount, 256) << t.out;
        EXPECT_EQ(t.out.find(" of the ", at) == std::string::npos, c.wholePage) << t.out;
        const char adapter[] = {'-', c.args[std::string(c.args).find(" -") + 2], 0};
        const RunResult r = Grab(dir, std::string(c.args).substr(0, std::string(c.args).find(' ')), grab, adapter);
        EXPECT_EQ(r.status, 0) << grab << ": " << r.out << r.err;
        // One character more than the page has cells for is not there.
        if (c.wholePage && c.first + amount < 256) {
            const RunResult more =
                Grab(dir, std::string(c.args).substr(0, std::string(c.args).find(' ')),
                     prefix + std::to_string(amount + 1) + "," + std::to_string(c.height) + "," + std::to_string(c.first),
                     adapter);
            EXPECT_EQ(more.status, 1) << more.out;
        }
    }
}

}  // namespace
}  // namespace tilmak::test
