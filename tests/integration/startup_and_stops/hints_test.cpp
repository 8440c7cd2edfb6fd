// The notes that say how to mend a stop: a LOAD name written the way LOAD
// writes it itself, a PBM screen on an adapter of fewer planes, a run
// without arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

std::string Screen(int planes = 4) {
    IlbmOptions o;
    o.planes = planes;
    return Bytes(MakeILBM(MakePicture(320, 200, 2), o));
}

// The note of a LOAD whose files are not there: what was looked for, and
// what of the name made it miss them.
TEST(Hints, LoadNamesThatFindNoFile) {
    const std::string lookedFor = "T.SCR:3: note: looked for ";
    const struct {
        const char* what;
        const char* section;
        std::string load;                // the LOAD line
        std::vector<std::string> files;  // in the folder
        std::string error;               // the error line, without "T.SCR:3: error: "
        std::string note;                // the note from the first ';' on
    } cases[] = {
        {"an ending of its own", "PIC", "LOAD TITLE.LBM", {},
         "The ILBM file 'TITLE.LBME.LBM' doesn't exist!",
         "; none of them exists; LOAD adds the adapter's letter and the ending itself: write 'LOAD TITLE' for a "
         "file named TITLEE.LBM"},
        {"a PNG named in lower case", "PIC", "LOAD title.png", {},
         "The ILBM file 'TITLE.PNGE.LBM' doesn't exist!",
         "; none of them exists; LOAD adds the adapter's letter and the ending itself: write 'LOAD TITLE' for a "
         "file named TITLEE.PNG"},
        {"the file there with its letter", "PIC", "LOAD TITLEE.IFF", {"TITLEE.IFF"},
         "The ILBM file 'TITLEE.IFFE.LBM' doesn't exist!",
         "; none of them exists; LOAD adds the adapter's letter and the ending itself: write 'LOAD TITLE' for "
         "TITLEE.IFF"},
        {"a name ending in the letter, no such file", "PIC", "LOAD HOUSE.LBM", {},
         "The ILBM file 'HOUSE.LBME.LBM' doesn't exist!",
         "; none of them exists; LOAD adds the adapter's letter and the ending itself: write 'LOAD HOUSE' for a "
         "file named HOUSEE.LBM"},
        {"blanks at the end", "PIC", "LOAD TITLE  ", {"TITLEE.LBM"},
         "The ILBM file 'TITLE  E.LBM' doesn't exist!",
         "; none of them exists; the LOAD name 'TITLE  ' ends in 2 blanks, which are part of the file's name: "
         "remove them"},
        {"a tab at the end", "PIC", "LOAD TITLE\t", {},
         "The ILBM file 'TITLE\tE.LBM' doesn't exist!",
         "; none of them exists; the LOAD name 'TITLE\t' ends in a tab, which is part of the file's name: "
         "remove it"},
        {"a blank after an ending", "PIC", "LOAD TITLE.PNG ", {},
         "The ILBM file 'TITLE.PNG E.LBM' doesn't exist!",
         "; none of them exists; the LOAD name 'TITLE.PNG ' ends in a blank, which is part of the file's name: "
         "remove it; LOAD adds the adapter's letter and the ending itself: write 'LOAD TITLE' for a file named "
         "TITLEE.PNG"},
        {"the mask's name gets the same note", "PICM", "LOAD TITLE ", {"TITLE E.LBM"},
         "The ILBM file 'TITLE ME.LBM' doesn't exist!",
         "; none of them exists; the LOAD name 'TITLE ' ends in a blank, which is part of the file's name: "
         "remove it; a PNG screen with alpha would serve as its own mask"},
        {"another ending is no LOAD ending", "PIC", "LOAD TITLE.BMP", {},
         "The ILBM file 'TITLE.BMPE.LBM' doesn't exist!", "; none of them exists"},
        {"a plain name", "PIC", "LOAD TITLE", {}, "The ILBM file 'TITLEE.LBM' doesn't exist!",
         "; none of them exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const std::string& f : c.files) dir.Write(f, Screen());
        dir.Write("T.SCR", std::string("BEGIN X\r\nSTART ") + c.section + "\r\n" + c.load + "\r\nEND\r\n");
        RunResult r = RunTilmak(dir.path(), {"-E", "-F", "T.SCR"});
        EXPECT_EQ(r.status, 1);
        const std::string head = "T.SCR:3: error: " + c.error + "\n" + c.load + "\n";
        EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
        const size_t note = r.err.find(lookedFor);
        ASSERT_NE(note, std::string::npos) << r.err;
        const std::string line = r.err.substr(note, r.err.find('\n', note) - note);
        EXPECT_EQ(line.substr(line.find(';')), c.note) << line;
        EXPECT_EQ(r.err.find('\n', note) + 1, r.err.size()) << "the note is the last line";
        // Standard output's last line is the message as it was.
        std::string out = r.out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        EXPECT_EQ(out.substr(out.size() - c.error.size()), c.error);
    }
}

// A PBM holds a byte a pixel, so it is a screen of 8 planes whatever colours
// it uses: on CGA or EGA the note says to save it as an ILBM or a PNG, also
// when its colours would all fit. An ILBM of 8 planes keeps its own note.
TEST(Hints, APbmScreenOnAnAdapterOfFewerPlanes) {
    auto pbm = [](uint8_t colour) {
        IlbmOptions o;
        o.pbm = true;
        Picture p = MakePicture(320, 200, 1);
        p.pixels[5] = colour;
        return Bytes(MakeILBM(p, o));
    };
    auto ilbm8 = [] {
        IlbmOptions o;
        o.planes = 8;
        return Bytes(MakeILBM(MakePicture(320, 200, 1), o));
    };
    const struct {
        const char* what;
        char adapter;
        const char* section;
        std::string file, mask;   // mask: empty for an unmasked section
        std::string note;
    } cases[] = {
        {"EGA, colours 0 to 15 only", 'E', "PIC", pbm(15), "",
         "'TITLEE.LBM' is a PBM file, and a PBM has 8 bitplanes (a byte a pixel) even when it holds only colours 0 "
         "to 15, as this one does: save it as an ILBM of 4 bitplanes, or as a PNG"},
        {"EGA, colour 200", 'E', "PIC", pbm(200), "",
         "'TITLEE.LBM' is a PBM file, and a PBM has 8 bitplanes (a byte a pixel); this one holds colours up to "
         "200, and an EGA screen takes colours 0 to 15: save it as an ILBM of 4 bitplanes, or as a PNG"},
        {"CGA, colours 0 to 3 only", 'C', "PIC", pbm(3), "",
         "'TITLEC.LBM' is a PBM file, and a PBM has 8 bitplanes (a byte a pixel) even when it holds only colours 0 "
         "to 3, as this one does: save it as an ILBM of 2 bitplanes, or as a PNG"},
        {"a PBM mask behind an ILBM screen", 'E', "PICM", Screen(), pbm(7),
         "'TITLEME.LBM' is a PBM file, and a PBM has 8 bitplanes (a byte a pixel) even when it holds only colours "
         "0 to 15, as this one does: save it as an ILBM of 4 bitplanes, or as a PNG"},
        {"an ILBM of 8 planes", 'E', "PIC", ilbm8(), "",
         "'TITLEE.LBM' has 8 bitplanes and an EGA screen has 4: save it in the EGA's 16 colours (docs/screens.md: "
         "Drawing your screens)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write(std::string("TITLE") + c.adapter + ".LBM", c.file);
        if (!c.mask.empty()) dir.Write(std::string("TITLEM") + c.adapter + ".LBM", c.mask);
        dir.Write("T.SCR", std::string("BEGIN X\r\nSTART ") + c.section + "\r\nLOAD TITLE\r\nEND\r\n");
        RunResult r = RunTilmak(dir.path(), {std::string("-") + c.adapter, "-F", "T.SCR"});
        EXPECT_EQ(r.status, 1);
        const std::string name = c.mask.empty() ? std::string("TITLE") + c.adapter : std::string("TITLEM") + c.adapter;
        const std::string adapter = c.adapter == 'E' ? "an EGA" : "a CGA";
        EXPECT_EQ(r.err, "T.SCR:3: error: The screen '" + name + ".LBM' isn't " + adapter + " screen!\nLOAD TITLE\n" +
                             "T.SCR:3: note: " + c.note + "\n");
    }
}

// Without arguments the option list on standard output is the one it always
// was, and standard error points to --help, which lists this build's too.
TEST(Hints, NoArgumentsPointToHelp) {
    TempDir dir;
    RunResult r = RunTilmak(dir.path(), {});
    EXPECT_EQ(r.status, 1);
    const std::string last = "<filename>\t= filename of the TILMAK Script File\n";
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
    EXPECT_EQ(r.err, "tilmak: note: no script given; tilmak --help lists these options and those of this build\n");
    RunResult help = RunTilmak(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace tilmak::test
