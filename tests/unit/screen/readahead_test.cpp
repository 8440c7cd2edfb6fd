// Screens read ahead on a helper thread: taken only for the bytes the file
// holds when LoadLBM reads it, and their faults are LoadLBM's own stops.
#include "screen/readahead.h"

#include "screen_fixture.h"

namespace screentest {
namespace {

using ReadAheadTest = ScreenTest;

std::vector<uint8_t> Bytes(const std::string& name) {
    std::string s = ReadWholeFile(name);
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST_F(ReadAheadTest, TakenForTheSameNameAndBytesOnly) {
    Picture pic = Pattern(64, 8, 4, 3);
    WriteFile("ROOM.LBM", MakeILBM(pic));
    ReadAhead({"room"});
    WaitForReadAhead();
    DecodedScreen d;
    EXPECT_FALSE(TakeReadAhead("HALL.LBM", Bytes("ROOM.LBM"), &d));
    std::vector<uint8_t> other = Bytes("ROOM.LBM");
    other.back() ^= 1;
    EXPECT_FALSE(TakeReadAhead("ROOM.LBM", other, &d));
    ASSERT_TRUE(TakeReadAhead("ROOM.LBM", Bytes("ROOM.LBM"), &d));
    EXPECT_FALSE(d.failed);
    EXPECT_EQ(d.screen, Expected(pic, 4));
    // Taken once.
    EXPECT_FALSE(TakeReadAhead("ROOM.LBM", Bytes("ROOM.LBM"), &d));
}

// The file is rewritten after it was read ahead: the LOAD gets the new one.
TEST_F(ReadAheadTest, FileChangedSinceGivesTheNewScreen) {
    Picture before = Pattern(64, 8, 4, 1), after = Pattern(64, 8, 4, 2);
    for (bool sameSize : {true, false}) {
        SCOPED_TRACE(sameSize);
        WriteFile("ROOM.LBM", MakeILBM(before));
        ReadAhead({"ROOM"});
        WaitForReadAhead();
        Picture now = sameSize ? after : Pattern(72, 8, 4, 2);
        WriteFile("ROOM.LBM", MakeILBM(now));
        EXPECT_EQ(Convert(MakeILBM(now), "ROOM.LBM"), Expected(now, 4));
    }
}

// A fault found ahead stops where the LOAD is, with the message and
// everything else of a file read then; a file missing ahead is LoadLBM's.
TEST_F(ReadAheadTest, FaultsReadAheadStopAsIfReadAtTheLoad) {
    IlbmOptions shortBody;
    shortBody.body = BodyRows(Pattern(32, 3, 4));
    IlbmOptions notIlbm;
    notIlbm.formType = "ANIM";
    IlbmOptions shortVga;
    shortVga.planes = 8;
    shortVga.compress = true;
    shortVga.body = std::vector<uint8_t>{0x81, 0};
    const std::vector<uint8_t> files[] = {MakeILBM(Pattern(32, 4, 4), shortBody),
                                          MakeILBM(Pattern(32, 4, 4), notIlbm),
                                          MakeILBM(Pattern(32, 4, 8), shortVga), {'G', 'I', 'F', '8', '9', 'a'}};
    for (const auto& file : files) {
        WriteFile("BAD.LBM", file);
        ResetAll();   // each stop on a fresh console
        std::strcpy(typestr, "none");   // what a file that is no FORM leaves
        const Result alone = Load("BAD");
        const std::string formAlone = typestr;
        ASSERT_FALSE(alone.ok);
        ResetAll();
        std::strcpy(typestr, "none");
        ReadAhead({"bad"});
        WaitForReadAhead();
        const Result ahead = Load("BAD");
        EXPECT_FALSE(ahead.ok);
        EXPECT_EQ(ahead.message, alone.message);
        EXPECT_EQ(typestr, formAlone);
    }
    std::filesystem::remove("BAD.LBM");
    ReadAhead({"BAD"});
    WaitForReadAhead();
    Result gone = Load("BAD");
    EXPECT_NE(gone.message.find("The ILBM file 'BAD.LBM' doesn't exist!"), std::string::npos) << gone.message;
}

}  // namespace
}  // namespace screentest
