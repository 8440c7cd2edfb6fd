// What export says of its tile sheets: an 8x8 set coded whole, which keeps
// no empty slots, is the page only while its pages had none; and the size
// of each grid's sheet, as docs/package.md gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "pkgbuild.h"
#include "support/scratchdir.h"
#include "unpack/image.h"
#include "unpack/package.h"
#include "unpack/tool.h"

namespace tilmak::unpack {
namespace {

struct Outcome {
    int status;
    std::string out, err;
};
Outcome Export() {
    std::ostringstream out, err;
    const int st = UnpackMain({"export", "--out", "png"}, out, err);
    return {st, out.str(), err.str()};
}

void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    test::WriteWholeFile(name, std::string(bytes.begin(), bytes.end()));
}

void WritePackage(const test::PackagePlan& s) {
    const PackageFiles f = test::BuildPackage(s);
    Write(f.graphName, *f.graph);
    Write(f.headName, *f.head);
    Write(f.dictName, *f.dict);
    Write(f.infoName, *f.info);
    test::WriteWholeFile(f.hName, *f.hsource);
}

TEST(SetSheet, SaysWhereItIsNoLongerThePage) {
    struct Case {
        const char* what;
        int kind;                 // 0 TILE8, 1 TILE8M
        bool perTile;             // -T8
        std::vector<int> empty;   // slots of the page's first row marked empty
        std::string note;         // empty: none
    };
    const Case cases[] = {
        {"a full row", 0, false, {}, ""},
        {"one empty slot", 0, false, {5},
         "tilmak-unpack: note: TILE8_page1.png: the TILE8 set, coded whole, keeps no empty slots: its 18 tiles "
         "stand in the slots in order, numbered by their place in the set; its pages had 1 empty slot, and from the "
         "first on the tiles do not stand where they sat\n"},
        {"two, masked", 1, false, {0, 7},
         "tilmak-unpack: note: TILE8M_page1.png: the TILE8M set, coded whole, keeps no empty slots: its 17 tiles "
         "stand in the slots in order, numbered by their place in the set; its pages had 2 empty slots, and from "
         "the first on the tiles do not stand where they sat\n"},
        {"-T8 keeps them", 0, true, {5}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        test::PackagePlan s;
        s.t8PerTile = c.perTile;
        const uint32_t bytes = TileBytes(Kind(K_TILE8 + c.kind), 'E');
        // One TILE8 row: 19 slots on the page, 17 past its edge.
        for (int i = 0; i < 36; i++) {
            const bool empty = i >= 19 || std::find(c.empty.begin(), c.empty.end(), i) != c.empty.end();
            s.tiles[c.kind].push_back(empty ? std::nullopt
                                            : std::optional<std::vector<uint8_t>>(test::Pattern(bytes, uint32_t(i))));
        }
        WritePackage(s);
        const Outcome r = Export();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.note);
    }
}

std::string PackagePage() {
    std::ifstream in(std::string(TILMAK_SOURCE_DIR) + "/docs/package.md", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SetSheet, TheSizeOfEachGridsSheetIsThePackagePages) {
    struct Case {
        int kind;            // 2 TILE16, 4 TILE32
        int perRow, count;   // a row of the ALT grid: a tile past the TILE page's edge
        bool alt;
        int height;
    };
    const Case cases[] = {
        {2, 18, 18, false, 400},
        {2, 18, 18, true, 412},   // ALT16: the column numbers above the page's top row
        {4, 9, 9, false, 400},
        {4, 9, 9, true, 412},
        {0, 36, 36, false, 400},   // an 8x8 set of one TILE row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.alt ? " ALT" : " TILE"));
        test::ScratchDir dir;
        test::PackagePlan s;
        const Kind kind = Kind(K_TILE8 + c.kind);
        const int onPage = c.kind == 2 ? 12 : c.kind == 4 ? 7 : 19;
        for (int i = 0; i < c.count; i++)
            s.tiles[c.kind].push_back(c.alt || i < onPage
                                          ? std::optional<std::vector<uint8_t>>(test::Pattern(TileBytes(kind, 'E'), 7))
                                          : std::nullopt);
        WritePackage(s);
        ASSERT_EQ(Export().status, 0);
        int w, h;
        std::vector<uint32_t> px;
        std::string why;
        ASSERT_TRUE(ReadPNG("png/" + std::string(KindName(kind)) + "_page1.png", w, h, px, why)) << why;
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, c.height);
    }
    std::string page = PackagePage();
    std::replace(page.begin(), page.end(), '\n', ' ');   // the lines as one text
    EXPECT_NE(page.find("drawn twice as large (640×400, and 640×412 on the ALT16 and ALT32 grids"),
              std::string::npos);
}

}  // namespace
}  // namespace tilmak::unpack
