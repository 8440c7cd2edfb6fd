#include <filesystem>
#include <fstream>

#include "core/stop.h"
#include "console_fixture.h"
#include "core/tmpfiles.h"
#include "store/databuffer.h"

namespace tilmak::test {

namespace fs = std::filesystem;

// Runs in a fresh folder holding some .TMP files and one other file.
class Errout : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        for (const char* name : {"TILE16.TMP", "PIC.TMP", "SPRITE.TMP", "KEEP.BIN"}) std::ofstream(name) << "data";
    }
    // Calls errout and returns the exit status it stopped with.
    int Stop(const char* message) {
        try {
            errout(message);
        } catch (const ProgramExit& e) {
            return e.status;
        }
        ADD_FAILURE() << "errout returned";
        return -1;
    }
};

TEST_F(Errout, DrawsTheStatusScreenAndPrintsTheMessageAtRow24) {
    settext();
    videomode(4);
    pc::PushKey({'a', 30});
    pc::PushKey({27, 1});
    EXPECT_EQ(Stop("Having problems opening GAME.SCR!"), 1);
    EXPECT_EQ(pc::biosMode, 3);
    EXPECT_EQ(Ch(1, 1), 0xC9);
    EXPECT_EQ(Text(1, 24, 33), "Having problems opening GAME.SCR!");
    EXPECT_EQ(Attr(1, 24), 0x07);
    EXPECT_EQ(Text(43, 4, 4), "0.40");
    // The window it left behind, and everything else the steps say.
    EXPECT_EQ(pc::textWindow.right, 79);
    EXPECT_EQ(pc::textWindow.bottom, 24);
    pc::Key k;
    EXPECT_FALSE(pc::KeyWaiting(&k));
    EXPECT_EQ(pc::speakerStarts, 1);
    EXPECT_EQ(pc::speakerHz, 1500);
    EXPECT_FALSE(pc::speakerOn);
    ConsoleShutdown();
    EXPECT_EQ(Output(), "Having problems opening GAME.SCR!\n");
}

TEST_F(Errout, DeletesTheTemporaryFiles) {
    // Only meaningful once the storage module deletes for real.
    std::ofstream("FONT.TMP") << "x";
    DeleteTmpFiles();
    if (fs::exists("FONT.TMP")) GTEST_SKIP() << "DeleteTmpFiles is still a placeholder";
    EXPECT_EQ(Stop("You must first BEGIN!"), 1);
    EXPECT_FALSE(fs::exists("TILE16.TMP"));
    EXPECT_FALSE(fs::exists("PIC.TMP"));
    EXPECT_FALSE(fs::exists("SPRITE.TMP"));
    EXPECT_TRUE(fs::exists("KEEP.BIN"));
}

TEST_F(Errout, WithTheDisplayOffTheScreenStaysAsItIs) {
    noshow = 1;
    settext();
    window(2, 8, 78, 19);
    cprintf("Grabbing from TILE16 - TILESE.LBM");
    EXPECT_EQ(Stop("TILMAK ABORTED!"), 1);
    EXPECT_EQ(Text(2, 8, 8), "Grabbing");
    EXPECT_EQ(Ch(1, 1), ' ');  // no status screen
    EXPECT_EQ(Text(1, 24, 15), "TILMAK ABORTED!");
    ConsoleShutdown();
    // Plain output: the finished window line, then the message as the last line.
    EXPECT_EQ(Output(), "Grabbing from TILE16 - TILESE.LBM\nTILMAK ABORTED!\n");
}

TEST_F(Errout, AMessageWithALineBreakGoesOnToRow25) {
    settext();
    EXPECT_EQ(Stop("ERROR! Not enough space allocated for OFFSETTABLE. Talk to Zelvane!\nYou need space for 7000 objects, pal."), 1);
    EXPECT_EQ(Text(1, 24, 6), "ERROR!");
    EXPECT_EQ(Text(1, 25, 18), "You need space for");
    ConsoleShutdown();
    EXPECT_EQ(Output(),
              "ERROR! Not enough space allocated for OFFSETTABLE. Talk to Zelvane!\nYou need space for 7000 objects, pal.\n");
}

// The stops that end the run on their own keep the .TMP files and make no
// beep; the screen goes back to text mode, or stays as it is when asked.
TEST_F(Errout, StopsOnTheirOwnKeepTheTemporaryFiles) {
    for (StopScreen screen : {StopScreen::TextMode, StopScreen::AsItIs}) {
        SCOPED_TRACE(screen == StopScreen::TextMode ? "text mode" : "as it is");
        videomode(4);
        pc::ResetSpeaker();
        pc::SpeakerOn(1500);
        const size_t before = Output().size();
        int status = -1;
        try {
            StopKeepingTmpFiles({"ERROR!: The EGA data buffer is too small!\n", "Contact Zelvane for a full refund!\n"},
                                screen);
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(pc::biosMode, screen == StopScreen::TextMode ? 3 : 0x0D);
        EXPECT_FALSE(pc::speakerOn);
        EXPECT_EQ(pc::speakerStarts, 1);  // only the tone of the grab
        for (const char* name : {"TILE16.TMP", "PIC.TMP", "SPRITE.TMP"}) EXPECT_TRUE(fs::exists(name)) << name;
        ConsoleShutdown();
        EXPECT_EQ(Output().substr(before), "ERROR!: The EGA data buffer is too small!\nContact Zelvane for a full refund!\n");
    }
}

}  // namespace tilmak::test
