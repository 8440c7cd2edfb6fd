// The reader: names, the chunk walks, the row decoder, and every stop with
// its message, in the order the checks are made.
#include <sys/stat.h>

#include "screen_fixture.h"

namespace screentest {
namespace {

using ReaderTest = ScreenTest;

// Builds the 32 x 4 picture that most stops start from. Its depth follows the options, 8 bits for
// PBM and o.planes otherwise, so the pixels fit the file's kind. A fault then comes from the one
// option a case changes, such as headerPlanes, and not from the picture.
std::vector<uint8_t> Small(IlbmOptions o = {}) { return MakeILBM(Pattern(32, 4, o.pbm ? 8 : o.planes), o); }

TEST_F(ReaderTest, NamesAreUpperCasedAndCompleted) {
    WriteFile("ROOM.LBM", Small());
    WriteFile("HALL.PIC", Small());
    // The three rows cover a bare name that gets .LBM, a mixed-case name with its extension given,
    // and another extension that is kept. Files are on disk in upper case, so a load succeeds on
    // the completed name.
    struct Case {
        const char* given;
        const char* completed;
    } cases[] = {{"room", "ROOM.LBM"}, {"Room.lbm", "ROOM.LBM"}, {"hall.pic", "HALL.PIC"}};
    for (auto& c : cases) {
        Result r = Load(c.given);
        EXPECT_TRUE(r.ok) << c.given << ": " << r.message;
        EXPECT_EQ(r.name, c.completed);
    }
    // A dot anywhere keeps the name as it is.
    Result r = Load("hall.pic.x");
    // The file HALL.PIC exists, yet the name given has a dot and so gets no .LBM and loses nothing
    // either: the reader looks for HALL.PIC.X as a whole and stops there.
    EXPECT_EQ(r.name, "HALL.PIC.X");
    EXPECT_NE(r.message.find("The ILBM file 'HALL.PIC.X' doesn't exist!"), std::string::npos) << r.message;
}

TEST_F(ReaderTest, NameTooLongForTheExtension) {
    // 62 letters plus ".LBM" would make 66 characters. The expected message shows the name upper
    // cased but without the extension, unlike a short name such as "nothere", which is reported as
    // NOTHERE.LBM.
    std::string name(62, 'a');
    Result r = Load(name);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("The ILBM file '" + std::string(62, 'A') + "' doesn't exist!"), std::string::npos);
}

// Each stop of the reader, from a file that is valid but for one fault.
TEST_F(ReaderTest, EveryStopAndItsMessage) {
    // Applies one change to default options and returns them, so that a table row shows just the
    // fault it is about and the rest of the file stays valid.
    auto with = [](auto change) {
        IlbmOptions o;
        change(o);
        return o;
    };
    const std::string S = "The ILBM screen 'SCREEN.LBM'";
    auto big = MakePicture(2576, 2);   // 4 planes of 322 bytes: 1288 bytes a row
    // Where a row has two faults, the message expected is that of the check made first. These rows
    // pin the order: FORM, type, BMHD, stencil, screen size, CMAP, BODY, then view mode or planes,
    // with planes before compression. Moving a check in the reader breaks them even if each
    // message stays right.
    struct Case {
        const char* what;
        // Cuts are counted from the start of the file: 12 bytes of FORM head and type, then 28 of
        // BMHD chunk, 8 of head and 20 of data. So 14 cuts the BMHD id in half, 30 leaves 10 bytes
        // of its data, and 12 + 28 + 6 leaves 6 of the 8 bytes of the CMAP head.
        std::vector<uint8_t> file;
        // Row sizes in the messages are padded ones: 2570 pixels need 322 bytes a plane, so 1288
        // for 4 planes, and a PBM row of 1281 pixels takes 1282 bytes. Both are past the 1280 of
        // the row buffer.
        std::string message;
    } cases[] = {
        {"empty file", {}, "Not enough memory to load ILBM file! Size=0"},
        {"not FORM", Small(with([](IlbmOptions& o) { o.formId = "LIST"; })), "This isn't an ILBM FORM format file!"},
        {"short of FORM", {'F', 'O', 'R'}, "This isn't an ILBM FORM format file!"},
        {"not ILBM", Small(with([](IlbmOptions& o) { o.formType = "ANIM"; })), "This isn't an ILBM format file!"},
        {"short of the type", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L'}, "This isn't an ILBM format file!"},
        {"no BMHD first", Small(with([](IlbmOptions& o) { o.firstId = "BMHX"; })),
         "What kind of ILBM is this? There's no BMHD chunk!"},
        {"short of BMHD id", Small(with([](IlbmOptions& o) { o.truncateTo = 14; })),
         "What kind of ILBM is this? There's no BMHD chunk!"},
        {"BMHD cut", Small(with([](IlbmOptions& o) { o.truncateTo = 30; })), S + " ends inside its BMHD chunk!"},
        {"stencil 1", Small(with([](IlbmOptions& o) { o.masking = 1; })),
         S + " is in STENCIL mode!\nGo back into DeluxePaint and turn it off!"},
        {"stencil 2", Small(with([](IlbmOptions& o) { o.masking = 2; })), S + " is in STENCIL mode!"},
        {"stencil 3", Small(with([](IlbmOptions& o) { o.masking = 3; })), S + " is in STENCIL mode!"},
        {"stencil before the size", Small(with([](IlbmOptions& o) {
             // A width of 0 would stop at the allocation by itself; the stencil message shows that
             // masking is looked at before the size is used.
             o.masking = 1;
             o.headerWidth = 0;
         })),
         S + " is in STENCIL mode!"},
        {"zero-size screen", Small(with([](IlbmOptions& o) { o.headerHeight = 0; })),
         "Not enough memory for loading the ILBM screen 'SCREEN.LBM'!"},
        {"24 planes", Small(with([](IlbmOptions& o) { o.headerPlanes = 24; })),
         "This screen has 24 bitplanes. I don't unnerstand that sorta stuff."},
        {"planes checked after the walks", Small(with([](IlbmOptions& o) {
             // Both faults are fatal, and the missing CMAP is the one reported: the plane count is
             // judged after the chunks have been found.
             o.headerPlanes = 24;
             o.writeCMAP = false;
         })),
         S + " has no CMAP chunk!"},
        // The order of the checks, where a file has two faults.
        {"FORM before the type", Small(with([](IlbmOptions& o) { o.formId = "LIST", o.formType = "ANIM"; })),
         "This isn't an ILBM FORM format file!"},
        {"type before BMHD", Small(with([](IlbmOptions& o) { o.formType = "ANIM", o.firstId = "BMHX"; })),
         "This isn't an ILBM format file!"},
        {"BMHD before stencil", Small(with([](IlbmOptions& o) { o.firstId = "BMHX", o.masking = 1; })),
         "What kind of ILBM is this? There's no BMHD chunk!"},
        {"stencil before the walks", Small(with([](IlbmOptions& o) { o.masking = 2, o.writeCMAP = false; })),
         S + " is in STENCIL mode!"},
        {"planes before compression", Small(with([](IlbmOptions& o) { o.headerPlanes = 24, o.headerCompression = 2; })),
         "This screen has 24 bitplanes."},
        {"CMAP before BODY", Small(with([](IlbmOptions& o) { o.writeCMAP = false, o.writeBODY = false; })),
         S + " has no CMAP chunk!"},
        {"no CMAP", Small(with([](IlbmOptions& o) { o.writeCMAP = false; })), S + " has no CMAP chunk!"},
        {"no BODY", Small(with([](IlbmOptions& o) { o.writeBODY = false; })), S + " has no BODY chunk behind its CMAP!"},
        {"BODY only before CMAP", Small(with([](IlbmOptions& o) {
             // The BODY here is a complete one, but it stands in front of the CMAP. The search for
             // the BODY goes on from the CMAP, so this one is never considered.
             o.writeBODY = false;
             o.beforeCMAP = {{"BODY", BodyRows(Pattern(32, 4, 4))}};
         })),
         S + " has no BODY chunk behind its CMAP!"},
        {"CMAP head cut", Small(with([](IlbmOptions& o) { o.truncateTo = 12 + 28 + 6; })), S + " has no CMAP chunk!"},
        {"compression 2", Small(with([](IlbmOptions& o) { o.headerCompression = 2; })),
         S + " uses compression type 2. I only know 0 and 1!"},
        {"compression 255", Small(with([](IlbmOptions& o) { o.headerCompression = 255; })),
         S + " uses compression type 255. I only know 0 and 1!"},
        {"padded width past 16 bits", Small(with([](IlbmOptions& o) { o.headerWidth = 65530; })),
         S + " is 65530 pixels wide. Padded to whole bytes, its rows would be 65536 pixels, more than I can hold!"},
        {"odd coded row too large", MakeILBM(MakePicture(2570, 1), with([](IlbmOptions& o) { o.compress = true; })),
         S + " has rows of 1288 bytes. My row buffer only holds 1280!"},
        {"odd coded PBM row too large",
         MakeILBM(MakePicture(1281, 1), with([](IlbmOptions& o) { o.pbm = true, o.compress = true; })),
         S + " has rows of 1282 bytes. My row buffer only holds 1280!"},
        // The view mode of an Amiga paint program, anywhere before the BODY.
        {"HAM", Small(with([](IlbmOptions& o) { o.beforeCMAP = {{"CAMG", {0, 0, 0x08, 0x00}}}; })),
         S + " is in HAM mode!"},
        {"HAM8 with hires and lace", MakeILBM(Pattern(32, 4, 8), with([](IlbmOptions& o) {
             // 0x8804 is hires (0x8000), HAM (0x0800) and lace (0x0004) together. The HAM bit has
             // to be tested by itself, as comparing the whole mode with 0x0800 would miss this
             // file. The CAMG also stands behind the CMAP here, unlike in the case above.
             o.planes = 8;
             o.beforeBODY = {{"CAMG", {0, 0, 0x88, 0x04}}};
         })),
         S + " is in HAM mode!"},
        {"EHB", MakeILBM(Pattern(32, 4, 6), with([](IlbmOptions& o) {
             // 0x0080 is the Extra Half-Brite bit. Such a picture has 6 planes, and the message
             // names the mode instead of the plane count.
             o.planes = 6;
             o.beforeCMAP = {{"CAMG", {0, 0, 0x00, 0x80}}};
         })),
         S + " is in Extra Half-Brite mode!"},
        {"HAM before the planes", MakeILBM(Pattern(32, 4, 6), with([](IlbmOptions& o) {
             // With 6 planes and the HAM bit set, the mode is what gets reported, which tells the
             // user more than a number of planes would.
             o.planes = 6;
             o.beforeCMAP = {{"CAMG", {0, 0, 0x08, 0x00}}};
         })),
         S + " is in HAM mode!"},
        {"HAM after the walks", Small(with([](IlbmOptions& o) {
             // The mode is read while looking for chunks but acted on later: with the BODY missing
             // as well, the missing BODY is reported first.
             o.beforeCMAP = {{"CAMG", {0, 0, 0x08, 0x00}}};
             o.writeBODY = false;
         })),
         S + " has no BODY chunk behind its CMAP!"},
        {"coded row too large", MakeILBM(big, with([](IlbmOptions& o) { o.compress = true; })),
         S + " has rows of 1288 bytes. My row buffer only holds 1280!"},
        {"8-plane row too large", MakeILBM(MakePicture(1296, 1), with([](IlbmOptions& o) { o.planes = 8; })),
         S + " has rows of 1296 bytes. My row buffer only holds 1280!"},
        {"coded PBM row too large",
         MakeILBM(MakePicture(1288, 1), with([](IlbmOptions& o) { o.pbm = true, o.compress = true; })),
         S + " has rows of 1288 bytes. My row buffer only holds 1280!"},
        {"uncoded body short", Small(with([](IlbmOptions& o) { o.body = BodyRows(Pattern(32, 3, 4)); })),
         S + " ends before its last row!"},
        {"coded body short", Small(with([](IlbmOptions& o) {
             o.compress = true;
             // The screen is 4 rows of 4 planes of 4 bytes, 64 in all, so the 128 bytes of this
             // run would cover it. It still stops, because each plane's pass reads at least one
             // code of its own and the second pass finds none.
             o.body = std::vector<uint8_t>{0x81, 0};   // one 128-byte run, then nothing
         })),
         S + " ends before its last row!"},
        {"run value missing", Small(with([](IlbmOptions& o) {
             o.compress = true;
             // 0x81 announces a run, and the byte to repeat would be behind the end of the file.
             o.body = std::vector<uint8_t>{0x81};
         })),
         S + " ends before its last row!"},
        {"only no-ops", Small(with([](IlbmOptions& o) {
             o.compress = true;
             // 0x80 is a code that yields no bytes, so the data runs out with the first row still
             // empty. The decoder has to check for the end after each no-op, too.
             o.body = std::vector<uint8_t>(100, 0x80);
         })),
         S + " ends before its last row!"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = Refuse(c.file);
        // Searched for as a part of the output, so a row may give just the start of a message, as
        // the shorter stencil and bitplane texts do.
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

// Only HAM and EHB refuse a screen: other view modes, a CAMG behind the BODY
// and a CAMG too short to hold a mode are read past.
TEST_F(ReaderTest, ViewModesThatAreColourNumbers) {
    auto with = [](auto change) {
        IlbmOptions o;
        change(o);
        return o;
    };
    struct Case {
        const char* what;
        // 0x8004 has neither the HAM bit 0x0800 nor the EHB bit 0x0080. The 2-byte CAMG would mean
        // HAM if read as a 16-bit number, but a mode is 4 bytes long, so it counts as none.
        IlbmOptions opt;
    } cases[] = {
        {"hires and lace", with([](IlbmOptions& o) { o.beforeCMAP = {{"CAMG", {0, 0, 0x80, 0x04}}}; })},
        {"HAM behind the BODY", with([](IlbmOptions& o) { o.afterBODY = {{"CAMG", {0, 0, 0x08, 0x00}}}; })},
        {"a CAMG of 2 bytes", with([](IlbmOptions& o) { o.beforeBODY = {{"CAMG", {0x08, 0x00}}}; })},
    };
    const Picture pic = Pattern(32, 4, 4);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The picture must come out the same as without a CAMG, not merely load.
        EXPECT_EQ(Convert(MakeILBM(pic, c.opt)), Expected(pic, 4));
    }
    // A CAMG head at the very end of the file is not read past.
    auto cut = MakeILBM(pic, with([](IlbmOptions& o) { o.writeBODY = false; }));
    auto camg = ChunkBytes({"CAMG", {0, 0, 0x08, 0x00}});
    // The first 8 bytes are the id and the length. The length announces 4 bytes of mode, but the
    // file ends right there, so the reader must compare with the file's end before it fetches the
    // mode.
    cut.insert(cut.end(), camg.begin(), camg.begin() + 8);
    EXPECT_NE(Refuse(cut).find("has no BODY chunk behind its CMAP!"), std::string::npos);
}

TEST_F(ReaderTest, MissingFile) {
    Result r = Load("nothere");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("The ILBM file 'NOTHERE.LBM' doesn't exist!"), std::string::npos) << r.message;
}

TEST_F(ReaderTest, StencilOnTwoLines) {
    IlbmOptions o;
    o.masking = 1;
    std::string out = Refuse(Small(o));
    size_t a = out.find("The ILBM screen 'SCREEN.LBM' is in STENCIL mode!");
    size_t b = out.find("Go back into DeluxePaint and turn it off!");
    ASSERT_NE(a, std::string::npos) << out;
    ASSERT_NE(b, std::string::npos) << out;
    // The advice has to follow the fault. Finding both texts first matters, since npos compares as
    // the largest position and would make a missing second text look well placed.
    EXPECT_LT(a, b);
}

TEST_F(ReaderTest, MemoryStops) {
    auto file = Small();
    // One byte less than the file needs, the closest limit that must still refuse it. The message
    // gives the size of the file, not the limit.
    lbmmemmax = uint32_t(file.size() - 1);
    EXPECT_NE(Refuse(file).find("Not enough memory to load ILBM file! Size=" + std::to_string(file.size())),
              std::string::npos);

    // The screen is allocated before the planes are checked, so with little
    // memory a 24-plane file stops at the allocation.
    IlbmOptions o;
    // Just the header says 24 planes; the picture behind it has the default depth, which keeps the
    // file itself below the first limit.
    o.headerPlanes = 24;
    auto planes24 = MakeILBM(MakePicture(320, 200), o);
    lbmmemmax = 100000;   // the file fits, 40 x 200 x 24 = 192000 does not
    EXPECT_NE(Refuse(planes24).find("Not enough memory for loading the ILBM screen 'SCREEN.LBM'!"), std::string::npos);
    // Now the 192000 bytes fit, so the same file gets past the allocation and reaches the check of
    // its planes.
    lbmmemmax = 200000;
    EXPECT_NE(Refuse(planes24).find("This screen has 24 bitplanes."), std::string::npos);

    // Sizes that would wrap in 32 bits are too large, not small.
    IlbmOptions huge;
    // These sizes ask for about 137 billion bytes. Cut to 32 bits that would be less than 3.8
    // billion, which is below the limit of 4294967295 set here, so a 32-bit product would let the
    // screen through.
    huge.headerWidth = 65528;
    huge.headerHeight = 65535;
    huge.headerPlanes = 255;
    lbmmemmax = 0xFFFFFFFFu;
    EXPECT_NE(Refuse(Small(huge)).find("Not enough memory for loading the ILBM screen"), std::string::npos);
}

// The memory stops keep their words; a file that holds no screen to make
// room for says what is wrong with it on standard error.
TEST_F(ReaderTest, MemoryStopsSayWhatIsWrongWithTheFile) {
    auto with = [](auto change) {
        IlbmOptions o;
        change(o);
        return o;
    };
    const std::string noRoom = "Not enough memory for loading the ILBM screen 'SCREEN.LBM'!";
    const auto file = Small();
    // Each row gives two texts: message is the stop itself, and note is the reason that goes to
    // standard error. The row with 0 planes and 0 height shows that the size is explained before
    // the planes.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t memmax;   // lbmmemmax
        std::string message, note;
    } cases[] = {
        {"empty file", {}, LBMMEMMAX, "Not enough memory to load ILBM file! Size=0", "'SCREEN.LBM' is empty (0 bytes)"},
        {"file past the limit", file, uint32_t(file.size() - 1),
         "Not enough memory to load ILBM file! Size=" + std::to_string(file.size()),
         "'SCREEN.LBM' is " + std::to_string(file.size()) + " bytes, and I read screen files of at most " +
             std::to_string(file.size() - 1) + " bytes"},
        {"0x0", Small(with([](IlbmOptions& o) { o.headerWidth = 0, o.headerHeight = 0; })), LBMMEMMAX, noRoom,
         "'SCREEN.LBM' has a size of 0x0 in its BMHD chunk: a screen without pixels"},
        {"no rows", Small(with([](IlbmOptions& o) { o.headerHeight = 0; })), LBMMEMMAX, noRoom,
         "'SCREEN.LBM' has a size of 32x0 in its BMHD chunk: a screen without pixels"},
        {"no columns", Small(with([](IlbmOptions& o) { o.headerWidth = 0; })), LBMMEMMAX, noRoom,
         "'SCREEN.LBM' has a size of 0x4 in its BMHD chunk: a screen without pixels"},
        {"0 planes", Small(with([](IlbmOptions& o) { o.headerPlanes = 0; })), LBMMEMMAX, noRoom,
         "'SCREEN.LBM' has 0 bitplanes in its BMHD chunk: a screen without colours"},
        {"the size first", Small(with([](IlbmOptions& o) { o.headerPlanes = 0, o.headerHeight = 0; })), LBMMEMMAX,
         noRoom, "'SCREEN.LBM' has a size of 32x0 in its BMHD chunk"},
        {"65535x65535", Small(with([](IlbmOptions& o) { o.headerWidth = 65535, o.headerHeight = 65535; })), LBMMEMMAX,
         noRoom,
         "'SCREEN.LBM' gives its size as 65535x65535 with 4 bitplanes in its BMHD chunk: its screen would take 2147450880 bytes, "
         "and I hold screens of at most 67108864 bytes"},
        // The header claims more than the body holds: the screen is made room for first.
        {"one plane past the limit", Small(with([](IlbmOptions& o) {
             // 320 pixels in 1 plane are 40 bytes a row, and 200 rows make 8000, one more than the
             // limit of 7999. The file is far smaller than that, so it passes the file limit and
             // stops at the screen. The note also has to say "1 bitplane", without the plural.
             o.headerWidth = 320, o.headerHeight = 200, o.headerPlanes = 1;
         })),
         7999, noRoom,
         "'SCREEN.LBM' gives its size as 320x200 with 1 bitplane in its BMHD chunk: its screen would take 8000 bytes, and I hold "
         "screens of at most 7999 bytes"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, as a small limit left from the row before would stop the next
        // file for the wrong reason.
        lbmmemmax = c.memmax;
        // The capture is opened and closed around this one load, so err holds the notes of this
        // case alone. GoogleTest allows one capture of a stream at a time.
        testing::internal::CaptureStderr();
        const std::string out = Refuse(c.file);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // Keeps the two outputs apart: the stop must read as it always does, with the explanation
        // added elsewhere.
        EXPECT_EQ(out.find(c.note), std::string::npos) << "the reason is standard error's";
        EXPECT_NE(err.find("tilmak: note: " + c.note), std::string::npos) << err;
    }
}

// What is under a screen's name and is no file: said so, never opened (a
// FIFO would wait for a writer). A name with nothing under it still doesn't
// exist.
TEST_F(ReaderTest, FoldersAndFifosAreNoScreenFiles) {
    fs::create_directories("FOLDER.LBM");
    // Lower case on disk and asked for as ART\ROOM. The path found differs from the name in the
    // message, so a note gives the real path; FOLDER.LBM is the same in both and gets no note.
    fs::create_directories("art/room.lbm");
    // Asserted, as without the FIFO the pipe and link cases would report a missing file and say
    // nothing about pipes.
    ASSERT_EQ(::mkfifo("PIPE.LBM", 0600), 0);
    // The kind is judged through the link: LINK.LBM is reported as a named pipe, not as a link.
    fs::create_symlink("PIPE.LBM", "LINK.LBM");
    // A link whose target is absent counts as nothing under the name, so the usual message for a
    // missing file is expected.
    fs::create_symlink("NOWHERE.LBM", "DANGLING.LBM");
    struct Case {
        const char* name;
        std::string message, note;   // note: empty for none
    } cases[] = {
        {"folder", "The ILBM file 'FOLDER.LBM' is a folder, not a screen file!", ""},
        {"ART\\ROOM", "The ILBM file 'ART\\ROOM.LBM' is a folder, not a screen file!",
         "'ART\\ROOM.LBM' is the folder 'art/room.lbm'"},
        {"pipe", "The ILBM file 'PIPE.LBM' is not a regular file!",
         "'PIPE.LBM' is a named pipe (FIFO); a screen is read whole, and only from a regular file"},
        {"link", "The ILBM file 'LINK.LBM' is not a regular file!", "'LINK.LBM' is a named pipe (FIFO)"},
        {"dangling", "The ILBM file 'DANGLING.LBM' doesn't exist!", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        Result r = Load(c.name);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
        // Derived from the expected message, so that the check works both ways: a folder or a pipe
        // must not be called missing, and the dangling link must be.
        const bool missing = c.message.find("doesn't exist") != std::string::npos;
        EXPECT_EQ(r.message.find("doesn't exist") != std::string::npos, missing) << r.message;
        // An empty note asks for silence: no note of any kind may appear. Searching for an empty
        // string would succeed on any output and prove nothing.
        if (c.note.empty())
            EXPECT_EQ(err.find("note:"), std::string::npos) << err;
        else
            EXPECT_NE(err.find("tilmak: note: " + c.note), std::string::npos) << err;
    }
}

TEST_F(ReaderTest, EveryTruncationStopsCleanly) {
    for (bool compress : {false, true})
        for (int planes : {2, 4, 8}) {
            IlbmOptions o;
            o.planes = planes;
            o.compress = compress;
            // Three data bytes make an odd chunk, so some of the cuts fall inside a skipped chunk
            // and at its pad byte, before the CMAP is reached.
            o.beforeCMAP = {{"DPPS", {1, 2, 3}}};
            // Built uncut for its length alone; the loop makes each shortened file again from the
            // same picture and options.
            auto file = Small(o);
            // From the empty file to one byte short of the whole. The full length is left out
            // because that file is valid. With two codings and three depths, each check that
            // fetches bytes meets a file that ends there.
            for (size_t n = 0; n < file.size(); n++) {
                o.truncateTo = n;
                WriteFile("CUT.LBM", MakeILBM(Pattern(32, 4, planes), o));
                Result r = Load("CUT");
                ASSERT_FALSE(r.ok) << planes << " planes, compress " << compress << ", cut at " << n;
                // A refusal without words would leave the user with nothing to go by, so the
                // message is checked besides the failure.
                ASSERT_FALSE(r.message.empty());
            }
        }
}

TEST_F(ReaderTest, ChunksBetweenAreSkippedWithTheirPadByte) {
    Picture pic = Pattern(32, 4, 8);
    pic.palette.assign(768, 0x44);
    Picture other = pic;
    other.palette.assign(768, 0xFC);
    IlbmOptions o;
    o.planes = 8;
    o.compress = true;
    // Lengths of 3, 1 and 1001 are odd and have a pad byte behind them, and GRAB is empty. A walk
    // that forgot one pad byte would read the next head one byte off and miss the CMAP. The 1-byte
    // BODY in front of the CMAP must not be taken for the picture.
    o.beforeCMAP = {{"ODD3", {1, 2, 3}}, {"BODY", {9}}, {"GRAB", {}}, {"DPPV", std::vector<uint8_t>(1001, 7)}};
    o.beforeBODY = {{"CRNG", {5, 5, 5, 5, 5}}, {"CMAP", other.palette}, {"X", {0xFF}}};
    auto screen = Convert(MakeILBM(pic, o));
    EXPECT_EQ(screen, Expected(pic, 8));
    // DAC values have 6 bits: 0x44 / 4 is 0x11, while the second CMAP's 0xFC would give 0x3F.
    EXPECT_EQ(pc::dac[3][1], 0x11);   // the first CMAP's colours, not the second's
}

TEST_F(ReaderTest, ChunkLengthsTooLargeEndTheWalk) {
    // A chunk that claims 4 GB ends the walk at the end of the file.
    IlbmOptions o;
    // The value is chosen to wrap: 8 bytes of head plus 0xFFFFFFF8 is 0 in 32 bits, so a walk that
    // added them that way would stay on this chunk forever.
    o.beforeCMAP = {{"HUGE", {0xFF, 0xFF, 0xFF, 0xF8}}};
    auto file = Small(o);
    // Make the HUGE chunk's length 0xFFFFFFF8 and drop its data.
    file[12 + 28 + 4] = 0xFF, file[12 + 28 + 5] = 0xFF, file[12 + 28 + 6] = 0xFF, file[12 + 28 + 7] = 0xF8;
    // A CMAP does follow in the file, but nothing behind the oversized chunk can be located, so it
    // counts as absent.
    EXPECT_NE(Refuse(file).find(" has no CMAP chunk!"), std::string::npos);
}

TEST_F(ReaderTest, BodyLongerThanTheFileIsReadToTheEnd) {
    // The body's announced length does not bound the rows; the file's end does.
    Picture pic = Pattern(32, 4, 4);
    IlbmOptions o;
    o.compress = true;
    auto file = MakeILBM(pic, o);
    // Offset of the BODY id, found by scanning behind the FORM head. The last match is kept, and
    // the length field starts 4 bytes after it.
    size_t body = 0;
    for (size_t i = 12; i + 4 <= file.size(); i++)
        if (std::memcmp(&file[i], "BODY", 4) == 0) body = i;
    file[body + 4] = 0x7F;   // 2 GB
    // The rows are complete in spite of the false length, so the file loads as if the length were
    // right.
    EXPECT_EQ(Convert(file), Expected(pic, 4));
}

// Coded bytes with `behind` bytes of a next row after them.
std::vector<uint8_t> Quirk(std::vector<uint8_t> coded, size_t behind) {
    // The filler must never be decoded: 0x77 as a code asks for 120 literal bytes, more than the
    // 40 there are, so a decoder that went on into it would fail.
    coded.insert(coded.end(), behind, 0x77);
    return coded;
}

// Decompress on its own: the no-op, runs past the pass length, the end.
TEST_F(ReaderTest, DecompressQuirks) {
    // The codes are those of ByteRun1: n up to 127 copies the next n + 1 bytes, n from 129 repeats
    // the next byte 257 - n times, and 128 does nothing. So 2 takes 3 literals, 0xFE repeats 3
    // times and 0x81 repeats 128 times.
    struct Case {
        const char* what;
        std::vector<uint8_t> coded;
        // Bytes a pass has to reach. A code is carried out in full even if it goes past them, and
        // the next pass writes on from there. With width 3, the run 0xFD puts down 4 ones and the
        // second pass adds 2, 3, 4 behind them: 7 bytes for 2 passes.
        uint32_t bpwidth;
        int planes;
        std::vector<uint8_t> row;   // the start of the row buffer
        // How far the returned pointer has moved. It must stop right behind the last code used, as
        // the next row is decoded from there; in "trailing bytes left" the 0x55 stays unread.
        size_t consumed;
    } cases[] = {
        {"literal", {2, 1, 2, 3}, 3, 1, {1, 2, 3}, 4},
        {"run", {0xFE, 7}, 3, 1, {7, 7, 7}, 2},
        {"longest run", {0x81, 4}, 128, 1, std::vector<uint8_t>(128, 4), 2},
        {"no-op skipped", {0x80, 0, 5, 0x80, 0x80, 0xFF, 6}, 3, 1, {5, 6, 6}, 7},
        {"run past the pass, next pass behind it", {0xFD, 1, 2, 2, 3, 4}, 3, 2, {1, 1, 1, 1, 2, 3, 4}, 6},
        {"literal past the pass", {3, 1, 2, 3, 4, 0xFF, 9}, 2, 2, {1, 2, 3, 4, 9, 9}, 7},
        {"trailing bytes left", {0, 1, 0, 2, 0x55}, 1, 2, {1, 2}, 4},
        {"zero width still reads a code", {0, 8, 0, 9}, 0, 2, {8, 9}, 4},
        // Runs are copied in blocks where later runs write over the rest;
        // the row's end stays as it was with more data behind it.
        {"nothing written past the row", Quirk({1, 1, 2, 11, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 40), 14, 1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 16},
        {"nothing written past the row, a run last", Quirk({2, 1, 2, 3, 0xF6, 5}, 40), 14, 1,
         {1, 2, 3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 6},
        {"nothing written past the last pass", Quirk({0xFC, 1, 0, 2, 0xFD, 3, 0, 4}, 40), 5, 2,
         {1, 1, 1, 1, 1, 2, 3, 3, 3, 3}, 6},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t row[ROWBUFSIZE];
        // 0xEE marks bytes not yet written, and no case expects it in its row, so the byte behind
        // the row shows whether the decoder wrote too far.
        std::memset(row, 0xEE, sizeof row);
        const uint8_t* end = c.coded.data() + c.coded.size();
        const uint8_t* next = Decompress(c.coded.data(), end, row, c.bpwidth, c.planes);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(size_t(next - c.coded.data()), c.consumed);
        EXPECT_EQ(std::vector<uint8_t>(row, row + c.row.size()), c.row);
        EXPECT_EQ(row[c.row.size()], 0xEE);
    }
}

TEST_F(ReaderTest, DecompressStopsAtTheEndOfData) {
    uint8_t row[ROWBUFSIZE];
    // In order: no data, a literal that promises 6 bytes and has 2, a run without its value,
    // no-ops alone, and 1 byte for a pass of 2. The second would fill the pass with what is there,
    // but a code cut short is refused even so.
    const std::vector<uint8_t> cuts[] = {{}, {5, 1, 2}, {0xFE}, {0x80, 0x80}, {0, 1}};
    for (auto& coded : cuts)
        EXPECT_EQ(Decompress(coded.data(), coded.data() + coded.size(), row, 2, 1), nullptr);
}

TEST_F(ReaderTest, DecompressKeepsToTheRowBuffer) {
    // 8 passes of 1280 bytes: everything behind the buffer is dropped, and
    // the position still moves on behind the data read.
    std::vector<uint8_t> coded;
    // 80 runs of 128 bytes, 10 for each pass of 1280, each with its own number as value so that
    // the buffer shows which runs reached it.
    for (int i = 0; i < 8 * 10; i++) coded.insert(coded.end(), {0x81, uint8_t(i)});
    // The 64 bytes to spare catch a write past the buffer, where it shows up as a changed 0xEE.
    std::vector<uint8_t> buf(ROWBUFSIZE + 64, 0xEE);
    const uint8_t* next = Decompress(coded.data(), coded.data() + coded.size(), buf.data(), 1280, 8);
    EXPECT_EQ(next, coded.data() + coded.size());
    // Run 9 fills bytes 1152 to 1279, the last that fit. A later value here would mean that
    // dropped data had been written over the row.
    EXPECT_EQ(buf[ROWBUFSIZE - 1], 9);
    EXPECT_EQ(buf[ROWBUFSIZE], 0xEE);
}

TEST_F(ReaderTest, NoOpsAndCrossingRunsInAScreen) {
    // 16 x 1, 4 planes of 2 bytes. The no-ops change nothing; a run of 3 in
    // plane 0 puts its third byte first in plane 1's place, and every later
    // plane is read from 2 bytes further on than it was written.
    IlbmOptions o;
    o.compress = true;
    // The passes write F0 F0 F0, then 0F 33 33, then 55 55, then AA AA: 10 bytes for a row of 8.
    // The screen takes the first 8 in pairs, so plane 1 gets F0 0F and plane 3 gets 55 55, and the
    // AA pair is lost.
    o.body = std::vector<uint8_t>{0x80, 0xFE, 0xF0, 0x80, 0, 0x0F, 0x80, 0xFF, 0x33, 0xFF, 0x55, 0xFF, 0xAA};
    auto screen = Convert(MakeILBM(MakePicture(16, 1), o));
    EXPECT_EQ(screen, (std::vector<uint8_t>{0xF0, 0xF0, 0xF0, 0x0F, 0x33, 0x33, 0x55, 0x55}));
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

TEST_F(ReaderTest, NamesFoundByTheDosRules) {
    // The completed name is upper case; the file on disk need not be.
    fs::create_directories("art");
    WriteFile("art/room.lbm", Small());
    // The backslash is a folder separator, and folder and file are both matched without regard to
    // case. On a file system that tells cases apart, opening the completed name as it stands would
    // fail.
    Result r = Load("Art\\room");
    EXPECT_TRUE(r.ok) << r.message;
    // The name kept is the completed DOS one, not the path found on disk.
    EXPECT_EQ(r.name, "ART\\ROOM.LBM");
}

}  // namespace
}  // namespace screentest
