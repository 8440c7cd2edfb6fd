// Whole projects run from PNG screens: every section kind on every adapter
// gives the package of the same screens as IFF files, byte for byte. The
// projects are the recorded ones of tests/regression/kinds-*, with their
// screens saved again as indexed PNGs, as RGB(A) PNGs whose alpha replaces
// the mask screens, and as IFF files named .IFF.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "driver/startup.h"
#include "screen/lbmload.h"
#include "support/ilbm_writer.h"
#include "support/png_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

namespace fs = std::filesystem;

// Runs whole projects twice, once with their IFF screens and once with the same screens saved in
// another form, and expects equal packages. MakeProject copies a recorded project and rewrites its
// art folder for one Variant, using Numbers to get the colour numbers out of each IFF screen. The
// test then compares the files collected by Outputs and the printed text with those of a reference
// run made on the spot. Numbers works inside the test process on the program's own global state,
// while the runs themselves go through RunTilmak.
const std::string kRecorded = std::string(TILMAK_SOURCE_DIR) + "/tests/regression/";

// The colour numbers of an IFF screen, read by the program's own reader
// and taken back out of the adapter's layout.
Picture Numbers(const std::string& lbm, int& planes) {
    ResetAll();
    // Must follow ResetAll, which would otherwise undo it.
    noshow = 1;
    TempDir here;
    // The loader gets a short name relative to the current directory, so the length of the source
    // path doesn't matter for the name buffer.
    fs::copy_file(lbm, here / "S.LBM");
    const fs::path back = fs::current_path();
    fs::current_path(here.path());
    char name[64] = "S.LBM";
    std::vector<uint8_t> screen;
    try {
        screen = LoadLBM(name, &CurrentLBM);
    } catch (const ProgramExit&) {
    }
    // Reached after a stop as well, because ProgramExit is caught above. The old directory has to
    // be back before the temporary one is removed. After a stop the screen is still empty, and the
    // check below reports it.
    fs::current_path(back);
    EXPECT_FALSE(screen.empty()) << lbm;
    // The size and plane count live in CurrentLBM, so they must be taken before the ResetAll at
    // the end.
    planes = CurrentLBM.planes;
    Picture pic = MakePicture(CurrentLBM.width, CurrentLBM.height);
    const int w = pic.width, h = pic.height;
    for (int y = 0; y < h && !screen.empty(); y++)
        for (int x = 0; x < w; x++) {
            uint8_t& c = pic.pixels[size_t(y) * w + x];
            if (planes == 2) {
                // Four pixels to a byte, the leftmost in the top two bits. Pixel x = 5 is in byte
                // 1 of its row, shifted down by 6 - 2 * 1 = 4.
                c = uint8_t((screen[size_t(y) * (w / 4) + x / 4] >> (6 - 2 * (x % 4))) & 3);
            } else if (planes == 4) {
                // The planes follow one another, each (w / 8) * h bytes, which is 8000 for 320 by
                // 200. Plane p gives bit p of the colour number, and the bits are ORed into a
                // pixel that has to start at 0.
                for (int p = 0; p < 4; p++)
                    if (screen[size_t(p) * (w / 8) * h + size_t(y) * (w / 8) + x / 8] & (0x80 >> (x % 8)))
                        c = uint8_t(c | (1 << p));
            } else {
                c = screen[size_t(y) * w + x];
            }
        }
    ResetAll();
    return pic;
}

// Eight-plane screens get a palette of distinct colours, so that each RGB value leads back to a
// single colour number.
std::vector<uint8_t> Colours(int planes) { return planes == 8 ? DistinctPalette() : AdapterColours(planes); }

enum class Variant { IndexedPng, AlphaPng, IffName };

// The project of kinds-<letter>/in with its art/ saved again as the variant asks.
void MakeProject(const TempDir& dir, char letter, Variant v) {
    const std::string in = kRecorded + "kinds-" + letter + "/in";
    fs::copy(in, dir.path(), fs::copy_options::recursive);
    const fs::path art = fs::path(dir.path()) / "art";
    // The folder is listed in full before the loop below renames and deletes files in it.
    // Upper-case keys let a screen find its mask whatever the case of the file names.
    std::map<std::string, fs::path> files;   // upper-case stem -> file
    for (const auto& e : fs::directory_iterator(art)) {
        std::string stem = e.path().stem().string();
        for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
        files[stem] = e.path();
    }
    for (const auto& [stem, file] : files) {
        if (v == Variant::IffName) {
            fs::rename(file, art / (stem + ".IFF"));
            continue;
        }
        // A mask is named like its screen with an M before the adapter letter: SPRME belongs to
        // SPRE. The screen must exist too, so a plain screen such as ROOME isn't taken for a mask
        // unless there is a ROOE.
        const bool isMask = stem.size() > 2 && stem[stem.size() - 2] == 'M' && files.count(stem.substr(0, stem.size() - 2) + letter);
        // This test uses the map and not the disk, so it holds whether the mask's turn comes
        // before or after its screen has deleted the file.
        if (v == Variant::AlphaPng && isMask) continue;   // written with its screen
        int planes = 0;
        Picture pic = Numbers(file.string(), planes);
        std::vector<uint8_t> png;
        const std::string maskStem = stem.substr(0, stem.size() - 1) + "M" + letter;
        if (v == Variant::AlphaPng && !isMask && files.count(maskStem)) {
            int mplanes = 0;
            const Picture mask = Numbers(files[maskStem].string(), mplanes);
            std::vector<uint8_t> alpha(mask.pixels.size());
            // The highest colour number: 3 with two planes, 15 with four, 255 with eight.
            const uint8_t top = uint8_t((1 << planes) - 1);
            for (size_t i = 0; i < alpha.size(); i++) {
                // A project whose masks use other colours than these two has no alpha twin.
                ASSERT_TRUE(mask.pixels[i] == 0 || mask.pixels[i] == top) << maskStem << " pixel " << i;
                // Masks and alpha run opposite ways: a set mask pixel is transparent, which is
                // alpha 0, and mask colour 0 is solid, alpha 255.
                alpha[i] = mask.pixels[i] ? 0 : 255;
            }
            png = ColourPNG(pic, Colours(planes), &alpha);
            // With the mask gone, the run has to take the transparency from the alpha, as a mask
            // screen would win over it.
            fs::remove(files[maskStem]);
        } else if (v == Variant::AlphaPng) {
            png = ColourPNG(pic, Colours(planes));
        } else {
            pic.palette = planes == 8 ? DistinctPalette() : AdapterColours(planes);
            png = IndexedPNG(pic, planes == 2 ? 2 : planes == 4 ? 4 : 8);
        }
        // A .LBM left beside the new .PNG would be read first, and the PNG would go untested.
        fs::remove(file);
        WriteFile((art / (stem + ".PNG")).string(), png);
    }
    // An RGB PNG holds no colour numbers, so the VGA run needs this file to turn its colours back
    // into them.
    if (v == Variant::AlphaPng && letter == 'V') WriteFile(dir / "PAL.BIN", DistinctPalette());
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// What a run left: every file that is not one of the project's own.
std::map<std::string, std::vector<uint8_t>> Outputs(const TempDir& dir) {
    // The project's own files are left out by name, and the art folder because it isn't a regular
    // file. PAL.BIN exists only in the VGA alpha variant and would upset the file count.
    std::map<std::string, std::vector<uint8_t>> out;
    for (const std::string& f : dir.Files())
        if (f != "KINDS.SCR" && f != "Notes.txt" && f != "PAL.BIN" && fs::is_regular_file(dir / f)) out[f] = dir.Read(f);
    return out;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so a replacement that contains the searched text
    // isn't replaced again.
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

TEST(PngProjects, EverySectionKindGivesThePackageOfTheIffScreens) {
    setenv("SOURCE_DATE_EPOCH", "1000000000", 1);   // the same date line in .H and .EQU
    for (char letter : {'C', 'E', 'V'})
        for (const auto& run : fs::directory_iterator(kRecorded + "kinds-" + letter)) {
            // Only folders with a cmd file are runs. Its first line holds the arguments, split at
            // white space with no regard for quotes.
            if (!fs::exists(run.path() / "cmd")) continue;
            std::ifstream cmdFile(run.path() / "cmd");
            std::string cmdLine;
            std::getline(cmdFile, cmdLine);
            const std::vector<std::string> args = Words(cmdLine);

            TempDir reference;
            fs::copy(kRecorded + "kinds-" + letter + "/in", reference.path(), fs::copy_options::recursive);
            // The expected files come from this run of the untouched project, not from recorded
            // output.
            const RunResult want = RunTilmak(reference.path(), args);
            ASSERT_EQ(want.status, 0) << want.out;
            const auto wantFiles = Outputs(reference);

            for (Variant v : {Variant::IndexedPng, Variant::AlphaPng, Variant::IffName}) {
                SCOPED_TRACE(testing::Message() << run.path().filename().string() << " " << letter << " "
                                                << (v == Variant::IndexedPng ? "indexed PNG"
                                                    : v == Variant::AlphaPng ? "RGB PNG, alpha for masks"
                                                                             : ".IFF names"));
                TempDir dir;
                MakeProject(dir, letter, v);
                std::vector<std::string> a = args;
                // Options go before the script name, so the palette is put at the front.
                if (v == Variant::AlphaPng && letter == 'V') a.insert(a.begin(), "--palette=PAL.BIN");
                const RunResult got = RunTilmak(dir.path(), a);
                EXPECT_EQ(got.status, 0) << got.out << got.err;
                // The names shown are the files read.
                std::string shown = Replace(got.out, v == Variant::IffName ? ".IFF" : ".PNG", ".LBM");
                if (v == Variant::AlphaPng) {
                    // The mask screens are never loaded here, so the text can't equal the
                    // reference. It is only checked that no mask name appears.
                    EXPECT_EQ(shown.find("M" + std::string(1, letter) + ".LBM"), std::string::npos);
                } else {
                    EXPECT_EQ(shown, want.out);
                }
                const auto gotFiles = Outputs(dir);
                // Equal counts, together with finding each wanted name below, mean that neither
                // run left a file the other didn't.
                ASSERT_EQ(gotFiles.size(), wantFiles.size());
                for (const auto& [name, bytes] : wantFiles) {
                    ASSERT_TRUE(gotFiles.count(name)) << name;
                    EXPECT_TRUE(gotFiles.at(name) == bytes) << name << " differs";
                }
            }
        }
    // Keeps the fixed date from reaching tests that run later in the same process.
    unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace
}  // namespace tilmak::test
