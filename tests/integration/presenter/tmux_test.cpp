// The terminal: a run inside tmux draws the status screen, its labels and
// values at their columns; Tab sent at a pause turns the display off. Every
// wait is for what the pane shows, with a bound no busy machine reaches.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "presenter_support.h"

namespace tilmak::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(120);

class Tmux : public testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
        socket = "tilmak-test-" + std::to_string(getpid());
        WriteFixture(dir, 'E');
    }
    void TearDown() override {
        if (!socket.empty()) Shell(Tmux_() + " kill-server 2>/dev/null");
    }
    // Ends the session and moves on to a socket of its own for the next one:
    // kill-server returns before the server has gone, and a session started
    // at once on the same socket can meet the dying server.
    void EndSession() {
        Shell(Tmux_() + " kill-server 2>/dev/null");
        socket = "tilmak-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    }
    std::string Tmux_() const { return "tmux -L " + socket + " -f /dev/null"; }
    // Starts tilmak with args in a pane of 80x25 or the size given; the
    // pane stays after it ends. args may end in redirections.
    void Start(const std::string& args, int cols = 80, int rows = 25) {
        // The shell outlives a Ctrl+C meant for the program. After it, the
        // pane's title is set in its output, so a title read back means tmux
        // has taken in all the program wrote; each file appears whole.
        std::string cmd = "trap true INT; cd '" + dir.path() + "' && '" TILMAK_EXE "' --no-window " + args +
                          "; echo \\$? > rc.new; printf '\\033]2;" + kDone +
                          "\\007'; stty -a > stty.new; mv stty.new stty.txt; mv rc.new rc.txt; sleep 300";
        Shell(Tmux_() + " new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " \"" + cmd +
              "\" \\; set-option -g status off");
    }
    // The pane's rows holding text.
    bool Shows(const std::string& text) {
        std::vector<std::string> rows = Screen();
        for (const std::string& row : rows)
            if (row.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> Screen() {
        std::vector<std::string> rows;
        std::istringstream in(Shell(Tmux_() + " capture-pane -p -t t"));
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        return rows;
    }
    // Waits until pred holds for the screen, at most kBound.
    template <class P>
    bool WaitFor(P pred) {
        for (auto deadline = Clock::now() + kBound;; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            if (pred(Screen())) return true;
            if (Clock::now() >= deadline) return false;
        }
    }
    // The program waits for a key typed into the pane: it is the child of
    // the pane's shell named tilmak (beside it may be the cat of a pipe).
    bool AtAWaitingPause() {
        const std::string shell = std::to_string(std::atoi(Shell(Tmux_() + " display-message -p -t t '#{pane_pid}'").c_str()));
        std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
        for (pid_t child; children >> child;) {
            std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name == "tilmak") return WaitsForKey(child);
        }
        return false;
    }
    // The program has ended and the pane shows all it wrote.
    bool Finished() {
        return dir.Exists("rc.txt") && Shell(Tmux_() + " display-message -p -t t '#{pane_title}'") == kDone + "\n";
    }
    // The terminal's own modes are back: line editing and echo.
    bool TerminalRestored() {
        if (!WaitFor([&](const auto&) { return dir.Exists("stty.txt"); })) return false;
        std::string s = " " + dir.ReadText("stty.txt");
        return s.find(" icanon") != std::string::npos && s.find(" echo ") != std::string::npos &&
               s.find(" icrnl") != std::string::npos;
    }
    // The first pause: the grabbed pictures (green and white blocks) are on
    // the display, drawn in half blocks, and the program waits for a key.
    bool WaitForPause() {
        for (auto deadline = Clock::now() + kBound;; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            if (Shell(Tmux_() + " capture-pane -e -p -t t").find("38;2;0;170;0m") != std::string::npos &&
                AtAWaitingPause())
                return true;
            if (Clock::now() >= deadline) return false;
        }
    }
    // Columns count from 1, as on the PC; the pane's text is UTF-8.
    static std::u32string Row(const std::vector<std::string>& rows, int row) {
        if (row < 1 || size_t(row) > rows.size()) return {};
        std::u32string out;
        const std::string& s = rows[size_t(row - 1)];
        for (size_t i = 0; i < s.size();) {
            uint8_t c = uint8_t(s[i]);
            int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t u = n == 1 ? c : c & (0xFF >> (n + 1));
            for (int k = 1; k < n && i + size_t(k) < s.size(); k++) u = (u << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
            out += u;
            i += size_t(n);
        }
        return out;
    }
    // The row that shows the stop's message, 0 when none does.
    static int StopRow(const std::vector<std::string>& rows) {
        for (int r = 1; r <= int(rows.size()); r++)
            if (At(rows, 1, r, 15) == "TILMAK ABORTED!") return r;
        return 0;
    }
    static std::string Joined(const std::vector<std::string>& rows) {
        std::string all;
        for (const std::string& r : rows) all += r + "\n";
        return all;
    }
    static std::string At(const std::vector<std::string>& rows, int col, int row, size_t n) {
        std::u32string r = Row(rows, row);
        std::string s;
        for (size_t i = 0; i < n && size_t(col - 1) + i < r.size(); i++) {
            char32_t u = r[size_t(col - 1) + i];
            s += u < 0x80 ? char(u) : '?';
        }
        return s;
    }
    // The plain run's totals, the values the drawn screen must show.
    std::string Total(const std::string& out, const std::string& label) {
        size_t p = out.find(label);
        if (p == std::string::npos) return "?";
        return out.substr(p + label.size(), out.find('\n', p) - p - label.size());
    }
    static inline const std::string kDone = "tilmak-test-done";
    TempDir dir;
    std::string socket;
    int sessions = 0;
};

TEST_F(Tmux, StatusScreenLabelsAndValuesAtTheirColumns) {
    TempDir plainDir;
    WriteFixture(plainDir, 'E');
    RunResult plain = RunTilmak(plainDir.path(), {"-E", "-F", "T.SCR"});
    ASSERT_EQ(plain.status, 0) << plain.out;

    Start("-E -F T.SCR");
    ASSERT_TRUE(WaitFor([&](const auto&) { return Finished(); }));
    std::vector<std::string> s = Screen();
    EXPECT_EQ(dir.ReadText("rc.txt"), "0\n");
    EXPECT_TRUE(TerminalRestored()) << dir.ReadText("stty.txt");
    // The frame in code page 437 drawn as Unicode.
    std::u32string top = Row(s, 1);
    ASSERT_GE(top.size(), 80u);
    EXPECT_EQ(top[0], U'\u2554');
    EXPECT_EQ(top[40], U'\u2550');
    EXPECT_EQ(top[79], U'\u2557');
    EXPECT_EQ(Row(s, 2)[0], U'\u2551');
    EXPECT_EQ(Row(s, 2)[1], U'\u2588');  // the block letters
    struct { int col, row; std::string text; } fields[] = {
        {35, 2, "Multi-Videomode,Multi-Format Graphic Grabber"},
        {35, 4, "Version:0.40"},
        {35, 5, "Video Mode:EGA"},
        {35, 6, "Number of graphic chunks:" + Total(plain.out, "Number of graphic chunks:")},
        {2, 21, "Original Length of graphics:" + Total(plain.out, "Original Length of graphics:")},
        {46, 21, "Compressed length:" + Total(plain.out, "Compressed length:")},
        {2, 22, "Number of SPARSE tiles:" + Total(plain.out, "Number of SPARSE tiles:")},
        {46, 22, "SPARSE bytes:" + Total(plain.out, "SPARSE bytes:")},
        {2, 8, "FONTs    grabbed: 0"},
    };
    for (const auto& f : fields) EXPECT_EQ(At(s, f.col, f.row, f.text.size()), f.text) << f.row;
    // The section's report line, as the plain run wrote it.
    size_t p = plain.out.find("PICs     grabbed: 3          Compressed");
    ASSERT_NE(p, std::string::npos);
    std::string line = plain.out.substr(p, plain.out.find('\n', p) - p);
    EXPECT_EQ(At(s, 2, 10, line.size()), line);
    // The shell goes on below the screen.
    EXPECT_EQ(At(s, 1, 23, 1), "?");  // the bottom frame is still there
}

TEST_F(Tmux, TabAtAPauseShowsTheStatusScreenForTheRest) {
    Start("-E T.SCR");
    // The graphics display in half blocks, waiting at the first pause.
    ASSERT_TRUE(WaitForPause());
    // Had Tab been taken for a plain key, the pause at the end of the
    // section would wait for ever: finishing shows the display went off.
    Shell(Tmux_() + " send-keys -t t Tab");
    ASSERT_TRUE(WaitFor([&](const auto&) { return Finished(); }));
    std::vector<std::string> s = Screen();
    EXPECT_EQ(dir.ReadText("rc.txt"), "0\n");
    // With the display off, the second LOAD reports in the message window;
    // the output stage then starts the window afresh, so look before it: the
    // run's end leaves the count lines there.
    EXPECT_EQ(At(s, 35, 4, 12), "Version:0.40");
    EXPECT_EQ(At(s, 2, 8, 19), "FONTs    grabbed: 0");
}

TEST_F(Tmux, EscAtAPauseEndsWithTheMessageOnRow24) {
    Start("-E T.SCR");
    ASSERT_TRUE(WaitForPause());
    Shell(Tmux_() + " send-keys -t t Escape");
    ASSERT_TRUE(WaitFor([&](const auto&) { return Finished(); }));
    std::vector<std::string> s = Screen();
    EXPECT_EQ(dir.ReadText("rc.txt"), "1\n");
    // The located error comes once the terminal is back, below the screen,
    // which it scrolls up: row 24 of the screen is then a few rows higher.
    int row24 = StopRow(s);
    ASSERT_GT(row24, 0) << Joined(s);
    EXPECT_EQ(At(s, 35, row24 - 19, 14), "Video Mode:EGA");
    EXPECT_EQ(At(s, 1, row24 + 1, 31), "T.SCR:6: error: TILMAK ABORTED!") << Joined(s);
    EXPECT_TRUE(TerminalRestored()) << dir.ReadText("stty.txt");
}

// Ctrl+C stops the run as Esc does, waiting pause and all.
TEST_F(Tmux, CtrlCAtAPauseStopsAsEscDoes) {
    Start("-E T.SCR");
    ASSERT_TRUE(WaitForPause());
    Shell(Tmux_() + " send-keys -t t C-c");
    ASSERT_TRUE(WaitFor([&](const auto&) { return Finished(); }));
    std::vector<std::string> s = Screen();
    EXPECT_EQ(dir.ReadText("rc.txt"), "1\n");
    EXPECT_GT(StopRow(s), 0) << Joined(s);
    EXPECT_TRUE(TerminalRestored()) << dir.ReadText("stty.txt");
}

// A pause waiting for a key typed in the terminal captions the display: on
// the row below it where the pane has one, else over its last row, which
// comes back when the pause ends.
TEST_F(Tmux, AWaitingPauseCaptionsTheDisplay) {
    const std::string first = "PIC AE.LBM: 2 pictures  Key:on Enter:no pauses Tab:off Esc:stop";
    const std::string second = "PIC BE.LBM: 1 picture  Key:on Enter:no pauses Tab:off Esc:stop";
    for (int rows : {30, 25}) {
        SCOPED_TRACE(rows);
        int row = rows > 25 ? 26 : 25;
        Start("-E T.SCR", 80, rows);
        ASSERT_TRUE(WaitFor([&](const auto& s) { return At(s, 1, row, first.size()) == first && AtAWaitingPause(); }))
            << Shell(Tmux_() + " capture-pane -p -t t");
        std::vector<std::string> s = Screen();
        // The whole row: the capture drops the blanks that end it.
        EXPECT_EQ(At(s, 1, row, 80), first);
        if (rows > 25) {
            EXPECT_EQ(At(s, 1, 25, 1), "?");  // the display's half blocks stay
        }
        Shell(Tmux_() + " send-keys -t t x");
        ASSERT_TRUE(
            WaitFor([&](const auto& now) { return At(now, 1, row, second.size()) == second && AtAWaitingPause(); }));
        Shell(Tmux_() + " send-keys -t t x");
        ASSERT_TRUE(WaitFor([&](const auto&) { return Finished(); }));
        s = Screen();
        EXPECT_EQ(dir.ReadText("rc.txt"), "0\n");
        // No caption is left; the status screen's frame is back on row 23.
        for (int r = 1; r <= rows; r++) EXPECT_EQ(At(s, 1, r, 80).find("Key:on"), std::string::npos) << r;
        EXPECT_EQ(At(s, 35, 5, 14), "Video Mode:EGA");
        EndSession();
        std::filesystem::remove(dir / "rc.txt");
    }
}

// Where the display cannot be drawn but the keys come from the terminal, each
// waiting pause says so on standard error; the plain lines stay as they were.
TEST_F(Tmux, APauseWithoutADisplayPromptsOnStandardError) {
    // Shortened to the pane's 80 columns.
    const std::string keys = "Key:on Enter:no pauses Tab:off Esc:stop";
    struct { const char* what; std::string args; int rows; } cases[] = {
        {"standard output piped", "-E T.SCR | cat > out.txt", 25},
        {"a terminal too small to draw on", "-E T.SCR", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.args, 80, c.rows);
        ASSERT_TRUE(WaitFor([&](const auto&) { return Shows("tilmak: PIC AE.LBM: 2 pictures  " + keys) && AtAWaitingPause(); }))
            << Shell(Tmux_() + " capture-pane -p -t t");
        EXPECT_FALSE(Finished());   // it waits, as before
        Shell(Tmux_() + " send-keys -t t x");
        ASSERT_TRUE(
            WaitFor([&](const auto&) { return Shows("tilmak: PIC BE.LBM: 1 picture  " + keys) && AtAWaitingPause(); }));
        Shell(Tmux_() + " send-keys -t t x");
        ASSERT_TRUE(WaitFor([&](const auto&) { return Finished(); }));
        EXPECT_EQ(dir.ReadText("rc.txt"), "0\n");
        EndSession();
        std::filesystem::remove(dir / "rc.txt");
    }
    // What went to standard output holds no prompt.
    std::string out = dir.ReadText("out.txt");
    EXPECT_NE(out.find("PIC - BE.LBM"), std::string::npos) << out;
    EXPECT_EQ(out.find("tilmak:"), std::string::npos) << out;
}

// Piped keys: nothing new on standard error, though it is the terminal.
TEST_F(Tmux, PipedKeysShowNoPrompt) {
    Start("-E T.SCR < /dev/null | cat > out.txt");
    ASSERT_TRUE(WaitFor([&](const auto&) { return Finished(); }));
    EXPECT_FALSE(Shows("tilmak:"));
    EXPECT_NE(dir.ReadText("out.txt").find("PIC - BE.LBM"), std::string::npos);
}

}  // namespace
}  // namespace tilmak::test
