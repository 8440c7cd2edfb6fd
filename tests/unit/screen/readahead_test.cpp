// Screens read ahead on a helper thread: taken only for the bytes the file
// holds when LoadLBM reads it, and their faults are LoadLBM's own stops.
#include "screen/readahead.h"

#include <chrono>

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

// Taken without reading the file only while it is, by its status, the file
// that was read; otherwise the bytes decide. With racySlack an hour back, even
// a change after the read counts as settled by its time, so each change
// below must show in the rest of the status.
TEST_F(ReadAheadTest, TakenUnreadOnlyWhileTheFileIsAsItWasRead) {
    const Picture before = Pattern(64, 8, 4, 1), after = Pattern(64, 8, 4, 2);
    const struct {
        const char* change;
        void (*make)(const Picture&);
        bool taken;
    } cases[] = {
        {"none", [](const Picture&) {}, true},
        {"rewritten larger", [](const Picture&) { WriteFile("ROOM.LBM", MakeILBM(Pattern(72, 8, 4, 2))); }, false},
        {"replaced by another file",
         [](const Picture& p) {
             WriteFile("NEW.LBM", MakeILBM(p));
             fs::rename("NEW.LBM", "ROOM.LBM");
         },
         false},
        {"modification time set back",
         [](const Picture&) {
             fs::last_write_time("ROOM.LBM", fs::last_write_time("ROOM.LBM") - std::chrono::hours(1));
         },
         false},
        {"mode changed",
         [](const Picture&) { fs::permissions("ROOM.LBM", fs::perms::owner_read, fs::perm_options::remove); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        racySlack = -int64_t(3600) * 1'000'000'000;
        WriteFile("ROOM.LBM", MakeILBM(before));
        fs::permissions("ROOM.LBM", fs::perms::owner_read, fs::perm_options::add);
        ReadAhead({"ROOM"});
        WaitForReadAhead();
        c.make(after);
        DecodedScreen d;
        EXPECT_EQ(TakeUnchanged("ROOM.LBM", "ROOM.LBM", &d), c.taken);
        if (c.taken) {
            EXPECT_EQ(d.screen, Expected(before, 4));
        }
        // Another path to the same name is no proof either.
        EXPECT_FALSE(TakeUnchanged("ROOM.LBM", "./ROOM.LBM", &d));
    }
    fs::permissions("ROOM.LBM", fs::perms::owner_read, fs::perm_options::add);

    // A file changed within the clock's reach of its read is compared by its
    // bytes, and its decode stays for that; so is one changed after it. The
    // reach is an hour here: the read ahead may come late on a busy machine.
    racySlack = int64_t(3600) * 1'000'000'000;
    WriteFile("HALL.LBM", MakeILBM(before));
    ReadAhead({"HALL"});
    WaitForReadAhead();
    DecodedScreen d;
    EXPECT_FALSE(TakeUnchanged("HALL.LBM", "HALL.LBM", &d));
    ASSERT_TRUE(TakeReadAhead("HALL.LBM", Bytes("HALL.LBM"), &d));
    EXPECT_EQ(d.screen, Expected(before, 4));
}

// Whole seconds may be 2-second times, read as a second's granularity.
TEST(TimeGranularity, LargestPowerOfTenTheNanosecondsShow) {
    const struct {
        long ns;
        int64_t granularity;
    } cases[] = {{0, 1'000'000'000}, {123'456'789, 1}, {123'456'700, 100}, {120'000'000, 10'000'000},
                 {500'000'000, 100'000'000}};
    for (const auto& c : cases) {
        struct timespec t {};
        t.tv_sec = 1700000000;
        t.tv_nsec = c.ns;
        EXPECT_EQ(TimeGranularity(t), c.granularity) << c.ns;
    }
}

// Several LOADs ahead: a later list keeps what it still names, drops the rest.
TEST_F(ReadAheadTest, KeepsTheScreensStillToCome) {
    const Picture pics[] = {Pattern(64, 8, 4, 1), Pattern(64, 8, 4, 2), Pattern(64, 8, 4, 3)};
    const char* names[] = {"A.LBM", "B.LBM", "C.LBM"};
    for (int i = 0; i < 3; i++) WriteFile(names[i], MakeILBM(pics[i]));
    ReadAhead({"A", "B"});
    WaitForReadAhead();
    ReadAhead({"B", "C"});
    WaitForReadAhead();
    DecodedScreen d;
    EXPECT_FALSE(TakeReadAhead("A.LBM", Bytes("A.LBM"), &d));
    for (int i = 1; i < 3; i++) {
        ASSERT_TRUE(TakeReadAhead(names[i], Bytes(names[i]), &d)) << names[i];
        EXPECT_EQ(d.screen, Expected(pics[i], 4));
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
