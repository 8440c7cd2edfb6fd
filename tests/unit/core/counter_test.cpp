// The counters of the output stage are drawn at most every few
// milliseconds, and the screen and its lines end as if each had been.
#include <chrono>
#include <cstring>
#include <vector>

#include "console_fixture.h"

namespace tilmak::test {
namespace {

class Counters : public ConsoleTest {
protected:
    struct Count {
        int x, y, value;
    };
    // A section's report: its text, the counts with the lengths growing as
    // they do while chunks are written, its totals and the line's end.
    void Report(const std::vector<Count>& counts, bool throttled) {
        DispStatusScreen();
        gotoxy(30, 1);
        cprintf("Compressing...");
        for (const Count& c : counts) {
            oldlen += 7;
            currentlen += 3;
            if (throttled) {
                CounterXY(c.x, c.y, c.value);
            } else {
                gotoxy(c.x, c.y);
                cprintf("%d", c.value);
            }
        }
        cprintf("\n\r");
        gotoxy(30, 1);
        cprintf("Compressed %d to %d.", int(oldlen), int(currentlen));
        clreol();
        ConsoleShutdown();
    }
    struct Ending {
        std::vector<uint8_t> cells;
        std::string lines;
    };
    Ending Ended() {
        const uint8_t* cells = pc::TextCells();
        return Ending{std::vector<uint8_t>(cells, cells + 4000), Output()};
    }
    // The console and the captured lines as SetUp left them.
    void Again() {
        ResetConsole();
        oldlen = currentlen = 0;
        pc::RemovePresenter(lines.get());
        std::fclose(captured);
        std::free(buf);
        buf = nullptr;
        len = 0;
        captured = open_memstream(&buf, &len);
        lines = std::make_unique<presenter::PlainLines>(captured);
        pc::AddPresenter(lines.get());
    }
};

TEST_F(Counters, TheScreenAndTheLinesEndAsIfEveryValueWasDrawn) {
    std::vector<Count> many;
    for (int i = 1; i <= 20000; i++) many.push_back({44, 1, i});
    const std::vector<std::vector<Count>> cases = {
        many,
        {{44, 1, 100}, {44, 1, 99}},               // a shorter value leaves the old digit
        {{44, 1, 5}, {44, 2, 6}, {44, 2, 7}},      // another place: the one waiting first
        {{44, 1, -3}, {44, 1, 12}},
    };
    for (size_t k = 0; k < cases.size(); k++) {
        SCOPED_TRACE(k);
        Again();
        Report(cases[k], false);
        Ending each = Ended();
        Again();
        Report(cases[k], true);
        Ending throttled = Ended();
        EXPECT_TRUE(each.cells == throttled.cells);
        EXPECT_EQ(each.lines, throttled.lines);
    }
}

// What a run's screen is told: every drawn counter is a move and a print.
class Updates : public pc::Presenter {
public:
    void Update(bool) override { updates++; }
    bool ReadsDisplay() const override { return false; }
    long updates = 0;
};

TEST_F(Counters, DrawnAtMostEveryFewMilliseconds) {
    Updates seen;
    pc::AddPresenter(&seen);
    DispStatusScreen();
    const long before = seen.updates;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= 20000; i++) CounterXY(44, 1, i);
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    EXPECT_LE(seen.updates - before, 2 * (ms / 5 + 2)) << ms << " ms";
    // The last one shows before anything else happens (a pause starts so);
    // the message window's column 44 is the screen's 45.
    ConsoleStartup();
    EXPECT_EQ(Text(45, 8, 5), "20000");
    pc::RemovePresenter(&seen);
}

TEST_F(Counters, AWaitingValueKeepsItsColours) {
    DispStatusScreen();
    textcolor(14);
    for (int i = 1; i <= 3000; i++) CounterXY(44, 1, i);
    textcolor(4);
    EXPECT_EQ(Text(45, 8, 4), "3000");
    for (int c = 45; c < 49; c++) EXPECT_EQ(Attr(c, 8) & 0x0F, 14) << c;
}

}  // namespace
}  // namespace tilmak::test
