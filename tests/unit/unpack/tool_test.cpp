// The commands on package files in a folder: list, verify (with --tmp),
// export, and the command line's errors.
#include <gtest/gtest.h>

#include <strings.h>

#include <filesystem>
#include <sstream>

#include "grab/munge.h"
#include "pkgbuild.h"
#include "support/scratchdir.h"
#include "unpack/image.h"
#include "unpack/tool.h"

namespace tilmak::unpack {
namespace {

namespace fs = std::filesystem;
using test::NamedItem;
using test::PackagePlan;
using test::Pattern;

void WriteBytes(const std::string& name, const std::vector<uint8_t>& v) {
    test::WriteWholeFile(name, std::string(v.begin(), v.end()));
}

void WritePackage(const PackageFiles& f, const std::string& dir = ".") {
    if (f.graph) WriteBytes(dir + "/" + f.graphName, *f.graph);
    if (f.head) WriteBytes(dir + "/" + f.headName, *f.head);
    if (f.dict) WriteBytes(dir + "/" + f.dictName, *f.dict);
    if (f.info) WriteBytes(dir + "/" + f.infoName, *f.info);
    if (f.hsource) test::WriteWholeFile(dir + "/" + f.hName, *f.hsource);
}

struct Outcome {
    int status;
    std::string out, err;
};
Outcome Unpack(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int st = UnpackMain(args, out, err);
    return {st, out.str(), err.str()};
}

// EGA: a 16x8 masked picture whose left half is transparent, two 16x16 tiles
// with a sparse slot between them, a font.
PackagePlan Plan() {
    PackagePlan s;
    s.adapter = 'E';
    std::vector<uint8_t> picm(5 * 2 * 8, 0);
    for (int y = 0; y < 8; y++) {
        picm[y * 2] = 0xFF;                 // mask: left byte column transparent
        picm[16 + y * 2 + 1] = 0xF0;        // plane 0: pixels 8..11 colour 1
        picm[16 * 3 + y * 2 + 1] = 0x0F;    // plane 2: pixels 12..15 colour 4
    }
    s.picms.push_back({"LOGO", picm, 2, 8});
    s.tiles[2] = {Pattern(128, 1), std::nullopt, Pattern(128, 2)};
    s.fonts.push_back(test::MakeFont('E', false, 8, 65, {6, 7}));
    s.externs.push_back({"DATA", {1, 2, 3}});
    return s;
}

TEST(Tool, ListNamesEveryChunk) {
    test::ScratchDir dir;
    WritePackage(test::BuildPackage(Plan()));
    const Outcome r = Unpack({"list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("EGAGRAPH.TST: 7 chunks"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("LOGOPICM"), std::string::npos);
    EXPECT_NE(r.out.find("sparse"), std::string::npos);
    const size_t tot = r.out.find("totals:");
    ASSERT_NE(tot, std::string::npos);
    const size_t line = r.out.find("16x16 tile", tot);
    EXPECT_EQ(r.out.find("2 chunks, 1 sparse,", line), r.out.find("2 chunks", line)) << r.out;
    EXPECT_NE(r.out.find("all: 6 chunks, 1 sparse tiles"), std::string::npos);
    EXPECT_NE(r.out.find("DATA"), std::string::npos);
}

TEST(Tool, VerifyAndItsFaults) {
    test::ScratchDir dir;
    PackageFiles f = test::BuildPackage(Plan());
    WritePackage(f);
    Outcome r = Unpack({"verify", ".", "-E", "TST"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("every check holds"), std::string::npos);

    // A flipped byte in the header: the fault names the header file.
    std::vector<uint8_t> head = *f.head;
    head[3 * 3] ^= 0x40;
    WriteBytes(f.headName, head);
    r = Unpack({"verify"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tilmak-unpack: EGAHEAD.TST: chunk 3"), std::string::npos) << r.err;
    WriteBytes(f.headName, *f.head);

    // A truncated graphics file.
    std::vector<uint8_t> g(f.graph->begin(), f.graph->end() - 3);
    WriteBytes(f.graphName, g);
    r = Unpack({"verify"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the graphics file is " + std::to_string(g.size()) + " bytes"), std::string::npos) << r.err;
    r = Unpack({"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("EGAGRAPH.TST"), std::string::npos) << r.err;
}

TEST(Tool, CompareWithTmpFiles) {
    test::ScratchDir dir;
    const PackagePlan s = Plan();
    WritePackage(test::BuildPackage(s));
    WriteBytes("PICM.TMP", s.picms[0].data);
    std::vector<uint8_t> tiles = *s.tiles[2][0];
    tiles.insert(tiles.end(), s.tiles[2][2]->begin(), s.tiles[2][2]->end());
    WriteBytes("TILE16.TMP", tiles);
    WriteBytes("FONT.TMP", s.fonts[0]);
    Outcome r = Unpack({"verify", "--tmp"});
    EXPECT_EQ(r.status, 0) << r.err;
    tiles[200] ^= 1;
    WriteBytes("TILE16.TMP", tiles);
    r = Unpack({"verify", "--tmp=."});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("TILE16.TMP: chunk 5 (TILE16) differs from the bytes at 128, first at byte 72"),
              std::string::npos)
        << r.err;
    fs::remove("FONT.TMP");
    r = Unpack({"verify", "--tmp"});
    EXPECT_NE(r.err.find("FONT.TMP: is missing"), std::string::npos) << r.err;
}

uint32_t At(const std::vector<uint32_t>& px, int w, int x, int y) { return px[size_t(y) * w + x]; }

TEST(Tool, ExportWritesPicturesSheetsAndManifest) {
    test::ScratchDir dir;
    WritePackage(test::BuildPackage(Plan()));
    const Outcome r = Unpack({"export", "--out", "png"});
    ASSERT_EQ(r.status, 0) << r.err;
    int w, h;
    std::vector<uint32_t> px;
    std::string why;
    ASSERT_TRUE(ReadPNG("png/0002_PICM_LOGOPICM.png", w, h, px, why)) << why;
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    EXPECT_EQ(At(px, w, 0, 0) & 0xFF, 0u);             // transparent
    EXPECT_EQ(At(px, w, 8, 3), 0x0000AAFFu);            // colour 1, opaque
    EXPECT_EQ(At(px, w, 12, 7), 0xAA0000FFu);           // colour 4
    ASSERT_TRUE(ReadPNG("png/TILE16.png", w, h, px, why)) << why;
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(At(px, w, 20, 5) & 0xFF, 0u);             // the sparse slot is empty
    EXPECT_EQ(At(px, w, 40, 5) & 0xFF, 0xFFu);
    ASSERT_TRUE(ReadPNG("png/0001_FONT.png", w, h, px, why)) << why;
    EXPECT_EQ(w, 16 * 8);
    EXPECT_EQ(h, 16 * 9);
    EXPECT_EQ(test::ReadWholeFile("png/0006_EXTERN_DATA.bin"), std::string("\1\2\3"));
    const std::string m = test::ReadWholeFile("png/manifest.json");
    for (int n = 0; n < 7; n++) EXPECT_NE(m.find("{\"number\": " + std::to_string(n) + ","), std::string::npos) << n;
    EXPECT_NE(m.find("\"widths\": {\"65\": 6, \"66\": 7}"), std::string::npos) << m;
    EXPECT_NE(m.find("\"sparse\": true"), std::string::npos);
}

TEST(Tool, ExportUnmungesVgaItems) {
    test::ScratchDir dir;
    PackagePlan s;
    s.adapter = 'V';
    std::vector<uint8_t> linear(8 * 2);
    for (int i = 0; i < 16; i++) linear[size_t(i)] = uint8_t(i + 16);
    std::vector<uint8_t> planar = linear;
    VL_MungePic(planar.data(), 8, 2);
    s.pics.push_back({"P", planar, 8, 2});
    std::vector<uint8_t> tile(64);
    for (int i = 0; i < 64; i++) tile[size_t(i)] = uint8_t(i);
    std::vector<uint8_t> ptile = tile;
    VL_MungePic(ptile.data(), 8, 8);
    s.tiles[0] = {ptile};
    s.t8PerTile = true;
    WritePackage(test::BuildPackage(s));
    // A palette whose colour i is (i, i, i).
    std::vector<uint8_t> lbm = {'F', 'O', 'R', 'M', 0, 0, 3, 4, 'P', 'B', 'M', ' ', 'C', 'M', 'A', 'P', 0, 0, 3, 0};
    for (int i = 0; i < 256; i++) lbm.insert(lbm.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    WriteBytes("PAL.LBM", lbm);
    Outcome r = Unpack({"export", "-X", "--out=png", "--palette", "PAL.LBM"});
    ASSERT_EQ(r.status, 0) << r.err;
    int w, h;
    std::vector<uint32_t> px;
    std::string why;
    ASSERT_TRUE(ReadPNG("png/0001_PIC_PPIC.png", w, h, px, why)) << why;
    for (int i = 0; i < 16; i++) EXPECT_EQ(px[size_t(i)] >> 24, uint32_t(i + 16)) << i;
    ASSERT_TRUE(ReadPNG("png/TILE8.png", w, h, px, why)) << why;
    for (int i = 0; i < 64; i++) EXPECT_EQ(px[size_t(i)] >> 24, uint32_t(i)) << i;
    r = Unpack({"export", "--out=png", "--palette", "NONE.LBM"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("NONE.LBM"), std::string::npos);
}

TEST(Tool, CommandLineAndFolderErrors) {
    test::ScratchDir dir;
    struct C { std::vector<std::string> args; int status; const char* words; };
    const C cases[] = {
        {{}, 2, "usage"},
        {{"unpack"}, 2, "unknown command"},
        {{"list", "--bogus"}, 2, "unknown option"},
        {{"export"}, 2, "needs --out"},
        {{"list", "--out=x"}, 2, "belong to export"},
        {{"list"}, 1, "no package"},
        {{"list", "-V", "ABC"}, 1, "for the adapter letter V with the extension ABC"},
    };
    for (const C& c : cases) {
        const Outcome r = Unpack(c.args);
        EXPECT_EQ(r.status, c.status) << c.words;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    }
    PackagePlan s = Plan();
    WritePackage(test::BuildPackage(s));
    s.adapter = 'V';
    s.picms.clear();
    s.tiles[2].clear();
    s.fonts.clear();
    WritePackage(test::BuildPackage(s));
    Outcome r = Unpack({"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("several packages"), std::string::npos) << r.err;
    r = Unpack({"list", "-v"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("VGAGRAPH.TST"), std::string::npos);
}

}  // namespace
}  // namespace tilmak::unpack

namespace tilmak::unpack {
namespace {

TEST(FindPackage, NamesInAnyCaseAndTheCutHeaderName) {
    test::ScratchDir dir;
    PackagePlan s = Plan();
    s.ext = "LONG";
    PackageFiles f = test::BuildPackage(s);
    EXPECT_EQ(f.headName, "EGAHEAD.LONG");
    EXPECT_EQ(f.hName, "GFXE_LON.H");
    f.graphName = "egagraph.long";
    f.infoName = "gfxinfoe.long";
    WritePackage(f);
    PackageFiles found;
    std::string why;
    ASSERT_TRUE(FindPackage(".", 0, "", found, why)) << why;
    EXPECT_EQ(found.adapter, 'E');
    EXPECT_EQ(strcasecmp(found.ext.c_str(), "long"), 0) << found.ext;
    EXPECT_EQ(found.graphName, "egagraph.long");
    ASSERT_TRUE(found.graph && found.info && found.head && found.dict && found.hsource);
    EXPECT_TRUE(ReadPackage(found, true).faults.empty());
    EXPECT_FALSE(FindPackage("no-such-folder", 0, "", found, why));
    EXPECT_NE(why.find("not a folder"), std::string::npos);
}

}  // namespace
}  // namespace tilmak::unpack
