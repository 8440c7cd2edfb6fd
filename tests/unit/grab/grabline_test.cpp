// The GRAB-line scanner in the three forms of fonts, pictures and sprites:
// where each looks for its numbers, where its name starts and ends, and the
// sprite settings after the name.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "grab/itemscan.h"

namespace tilmak {
namespace {

struct Case {
    const char* line;
    std::vector<int16_t> numbers;
    std::string name;
};

void Expect(const GrabForm& form, const Case& c) {
    SCOPED_TRACE(c.line);
    const GrabLine g = ScanGrabLine(c.line, form);
    for (int i = 0; i < GRABNUMBERS; i++) EXPECT_EQ(g.number[i], i < int(c.numbers.size()) ? c.numbers[i] : 0) << i;
    EXPECT_EQ(g.name, c.name);
}

TEST(GrabLine, Fonts) {
    const Case cases[] = {
        {"GRAB 96,8,32\r\n", {96, 8, 32}, ""},
        {"GRAB 96 8 32\r\n", {96, 8, 32}, ""},
        // The first number is read at column 6, and the search for the second
        // begins there: a second blank makes the amount the height too.
        {"GRAB  20,8,32\r\n", {20, 20, 8}, ""},
        {"GRAB -5,8,32\r\n", {-5, 8, 32}, ""},     // only the first keeps its sign
        {"GRAB 1,-8,-65\r\n", {1, 8, 65}, ""},
        {"GRAB 96\r\n", {96}, ""},
        {"GRAB\r\n", {}, ""},
        {"GRAB 1,40000,70000 FONT\r\n", {1, -25536, 4464}, ""},   // 16 bits; fonts have no name
    };
    for (const Case& c : cases) Expect(FONTGRAB, c);
}

TEST(GrabLine, Pictures) {
    const Case cases[] = {
        {"GRAB 0,0,40,25,TITLE\r\n", {0, 0, 40, 25}, "TITLE"},
        {"GRAB  1 , 2,3,4,T\r\n", {1, 2, 3, 4}, "T"},          // blanks before a number are skipped
        {"GRAB -1,-2,3,4,T\r\n", {1, 2, 3, 4}, "T"},           // a minus sign is passed over
        {"GRAB 0,0,1,1,TITLE \r\n", {0, 0, 1, 1}, "TITLE "},   // the name runs to the CR
        {"GRAB 0 0 1 1 MY PIC-2\r\n", {0, 0, 1, 1}, "MY PIC-2"},
        {"GRAB 0,0,1,1,  9LIVES\r\n", {0, 0, 1, 1}, "LIVES"},
        {"GRAB 0,0,1,1,A\rB C\r\n", {0, 0, 1, 1}, "A"},
        {"GRAB 0,0,1,1,NOCR", {0, 0, 1, 1}, "NOCR"},
        {"GRAB 0,0,1,1\r\n", {0, 0, 1, 1}, ""},
        {"GRAB 2,3\r\n", {2, 3}, ""},
        {"GRAB X\r\n", {}, ""},                                // no digit: no name either
        {"GRAB 65537,0,1,1,W\r\n", {1, 0, 1, 1}, "W"},
    };
    for (const Case& c : cases) Expect(PICGRAB, c);
}

TEST(GrabLine, Sprites) {
    const Case cases[] = {
        {"GRAB 2,3,2,4,1,2,3,4,PLAYER\r\n", {2, 3, 2, 4, 1, 2, 3, 4}, "PLAYER"},
        {"GRAB 2 3 2 4 -1 -2 0 0 PLAYER\r\n", {2, 3, 2, 4, -1, -2, 0, 0}, "PLAYER"},
        {"GRAB -2,3,2,4,1,2,3,4,P\r\n", {-2, 3, 2, 4, 1, 2, 3, 4}, "P"},
        {"GRAB 2,3,2,4,1,2,3,4,PLAYER OX=1\r\n", {2, 3, 2, 4, 1, 2, 3, 4}, "PLAYER"},   // the name ends at a blank
        {"GRAB 2,3,2,4,1,2,3,4,PLAYER,OX=1\r\n", {2, 3, 2, 4, 1, 2, 3, 4}, "PLAYER"},   // or a comma
        {"GRAB 2,3,2,4,1,2,3,4,A\rB C\r\n", {2, 3, 2, 4, 1, 2, 3, 4}, "A\rB"},          // CR is no separator
        {"GRAB 0,0,1,1,0,0,0,0\r\n", {0, 0, 1, 1}, ""},
        {"GRAB 0,0,1,1\r\n", {0, 0, 1, 1}, ""},
    };
    for (const Case& c : cases) Expect(SPRITEGRAB, c);
}

TEST(GrabLine, SpriteSettingsInLineOrder) {
    using K = GrabOption::Key;
    struct OptCase {
        const char* line;
        std::vector<GrabOption> options;
    } cases[] = {
        {"GRAB 0,0,1,1,0,0,0,0,S\r\n", {}},
        {"GRAB 0,0,1,1,0,0,0,0,S,OX=1,OY=-1\r\n", {{K::OX, 1}, {K::OY, -1}}},
        {"GRAB 0,0,1,1,0,0,0,0,S OY=2,OX=3,SHIFTS=4\r\n", {{K::OY, 2}, {K::OX, 3}, {K::SHIFTS, 4}}},
        {"GRAB 0,0,1,1,0,0,0,0,S,OX=1,OX=2\r\n", {{K::OX, 1}, {K::OX, 2}}},
        {"GRAB 0,0,1,1,0,0,0,0,S,OX=1OY=2\r\n", {{K::OX, 1}, {K::OY, 2}}},
        {"GRAB 0,0,1,1,0,0,0,0,S,OX= 5\r\n", {{K::OX, 5}}},
        {"GRAB 0,0,1,1,0,0,0,0,S,OX=\r\n", {{K::OX, 0}}},
        // The whole 32-bit long, saturated; the grabber keeps what it needs.
        {"GRAB 0,0,1,1,0,0,0,0,S,OX=999999999,SHIFTS=4294967298\r\n", {{K::OX, 999999999}, {K::SHIFTS, INT32_MAX}}},
        {"GRAB 0,0,1,1,0,0,0,0,S,SHIFTS=-4294967295\r\n", {{K::SHIFTS, INT32_MIN}}},
        // Settings count only after the name and its separator.
        {"GRAB 0,0,1,1,0,0,0,0,OX=1\r\n", {}},
        {"GRAB 0,0,1,1,0,0,0,0,S\rOX=1\r\n", {}},
    };
    for (const OptCase& c : cases) {
        SCOPED_TRACE(c.line);
        const GrabLine g = ScanGrabLine(c.line, SPRITEGRAB);
        ASSERT_EQ(g.options.size(), c.options.size());
        for (size_t i = 0; i < c.options.size(); i++) {
            EXPECT_EQ(g.options[i].key, c.options[i].key) << i;
            EXPECT_EQ(g.options[i].value, c.options[i].value) << i;
        }
    }
    // Pictures take the rest of the line as the name, with no settings.
    const GrabLine pic = ScanGrabLine("GRAB 0,0,1,1,P OX=1\r\n", PICGRAB);
    EXPECT_EQ(pic.name, "P OX=1");
    EXPECT_TRUE(pic.options.empty());
}

}  // namespace
}  // namespace tilmak
