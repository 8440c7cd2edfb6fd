/*
 * Modules are built in memory by BuildModule and read back by Link, and the fields that come out
 * are compared with the arguments that went in; the dictionary test also pins raw record bytes.
 * The WrenletFiles tests go through real files: Wrenlet reports failures by negative codes, and
 * CreateOBJs ends the program with a message. Those tests share the global settings and the
 * current folder, so files written earlier in a test decide how far a later call gets.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/stop.h"
#include "core/state.h"
#include "core/settings.h"
#include "output/headers.h"
#include "support/omf_reader.h"
#include "support/fresh_program.h"

namespace tilmak {
namespace {

using test::Link;
using test::Linked;

// Reads a word stored low byte first, as the record length fields are; at + 1 must lie inside b,
// since nothing checks it.
uint16_t W(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    // The i / 256 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 1024
    // is 4, so a repeated or swapped 1024-byte block shows up in the comparison.
    for (size_t i = 0; i < n; i++) v[i] = uint8_t(i * 7 + i / 256);
    return v;
}

TEST(ObjWriter, DictionaryModule) {
    std::vector<uint8_t> dict = Bytes(1024);
    std::vector<uint8_t> m = BuildModule("EGADICT.ABC", dict.data(), 1024, "_EGAdict", DATA, "");
    Linked l = Link(m);
    EXPECT_EQ(l.module, "EGADICT.ABC ");
    EXPECT_EQ(l.names, (std::vector<std::string>{"DGROUP", "_DATA", "DATA", "", "_TEXT", "CODE", "FAR_DATA"}));
    EXPECT_EQ(l.segattr, 0x48);
    EXPECT_EQ(l.seglength, 0x0400);
    EXPECT_EQ(l.segname, "_DATA");
    EXPECT_EQ(l.classname, "DATA");
    EXPECT_EQ(l.overlay, "");
    EXPECT_TRUE(l.group);
    EXPECT_EQ(l.groupname, "DGROUP");
    EXPECT_EQ(l.pubgroup, 1);
    EXPECT_EQ(l.pubseg, 1);
    EXPECT_EQ(l.pubname, "_EGAdict");
    EXPECT_EQ(l.pubofs, 0);
    ASSERT_EQ(l.blocks.size(), 1u);
    EXPECT_EQ(l.data, dict);
    EXPECT_TRUE(l.ended);

    // The fixed records byte for byte.
    const std::vector<uint8_t> head = {0x80, 0x0E, 0x00, 0x0C, 'E', 'G', 'A', 'D', 'I', 'C', 'T', '.', 'A', 'B', 'C', ' ', 0x00};
    EXPECT_EQ(std::vector<uint8_t>(m.begin(), m.begin() + 17), head);
    std::vector<uint8_t> coment = {0x88, 0x0F, 0x00, 0x00, 0x00, 'W', 'r', 'e', 'n', 'l', 'e', 't', ' ', 'v', '1', '.', '1'};
    uint8_t sum = 0;
    for (uint8_t b : coment) sum = uint8_t(sum + b);
    coment.push_back(uint8_t(-sum));
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 17, m.begin() + 35), coment);
    EXPECT_EQ(m[35], 0x96);
    EXPECT_EQ(W(m, 36), 0x28);
    // Name indexes count from 1, so 02 03 04 pick _DATA, DATA and the empty overlay name. The
    // length 0x0400 stands before them, low byte first, and the checksum at 87 is left out.
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 78, m.begin() + 87),
              (std::vector<uint8_t>{0x98, 0x07, 0x00, 0x48, 0x00, 0x04, 0x02, 0x03, 0x04}));
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 88, m.begin() + 95),
              (std::vector<uint8_t>{0x9A, 0x04, 0x00, 0x01, 0xFF, 0x01, 0x61}));
    // The LEDATA length field.
    size_t led = 95 + 3 + 7 + 8;
    EXPECT_EQ(m[led], 0xA0);
    // 1028 is the 1024 data bytes plus a segment index, two offset bytes and the checksum.
    EXPECT_EQ(W(m, led + 1), 0x0404);
    EXPECT_EQ(std::vector<uint8_t>(m.end() - 5, m.end()), (std::vector<uint8_t>{0x8A, 0x02, 0x00, 0x00, 0x74}));
    EXPECT_EQ(m.size(), led + 1024 + 7 + 5);
}

TEST(ObjWriter, HeaderModuleIsAFarSegmentWithoutGroup) {
    std::vector<uint8_t> head = Bytes(3003);
    std::vector<uint8_t> m = BuildModule("EGAHEAD.ABC", head.data(), 3003, "_EGAhead", FARDATA, "EGA_grafixheader");
    Linked l = Link(m);
    EXPECT_EQ(l.module, "EGAHEAD.ABC ");
    ASSERT_EQ(l.names.size(), 8u);
    EXPECT_EQ(l.names[7], "EGA_grafixheader");
    EXPECT_EQ(W(m, 36), 0x28 + 1 + 16);
    EXPECT_EQ(l.segattr, 0x60);
    EXPECT_EQ(l.seglength, 3003);
    EXPECT_EQ(l.segname, "EGA_grafixheader");
    EXPECT_EQ(l.classname, "FAR_DATA");
    EXPECT_FALSE(l.group);
    EXPECT_EQ(l.pubgroup, 0);  // no group exists to name
    EXPECT_EQ(l.pubseg, 1);
    EXPECT_EQ(l.pubname, "_EGAhead");
    EXPECT_EQ(l.blocks, (std::vector<std::pair<uint16_t, size_t>>{{0, 1024}, {1024, 1024}, {2048, 955}}));
    EXPECT_EQ(l.data, head);
}

TEST(ObjWriter, BlocksOfTheData) {
    struct Case { size_t len; std::vector<std::pair<uint16_t, size_t>> blocks; };
    // A block holds at most 1024 bytes, so one byte more starts a second block at offset 1024,
    // while empty data gives no block at all.
    const Case cases[] = {
        {0, {}},
        {1, {{0, 1}}},
        {1024, {{0, 1024}}},
        {1025, {{0, 1024}, {1024, 1}}},
        {2048, {{0, 1024}, {1024, 1024}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.len);
        std::vector<uint8_t> v = Bytes(k.len);
        Linked l = Link(BuildModule("X", v.data(), uint32_t(k.len), "_x", DATA, ""));
        EXPECT_EQ(l.blocks, k.blocks);
        EXPECT_EQ(l.data, v);
        EXPECT_EQ(l.seglength, k.len);
        EXPECT_EQ(l.module, "X           ");
    }
}

TEST(ObjWriter, CodeSegment) {
    std::vector<uint8_t> v = Bytes(10);
    // The module name is cut to 12 characters, the width shorter names are padded to, and the last
    // argument adds no name here.
    Linked l = Link(BuildModule("A_LONGER_NAME.BIN", v.data(), 10, "_code", CODE, "IGNORED"));
    EXPECT_EQ(l.module, "A_LONGER_NAM");
    EXPECT_EQ(l.names.size(), 7u);
    EXPECT_EQ(l.segname, "_TEXT");
    EXPECT_EQ(l.classname, "CODE");
    EXPECT_TRUE(l.group);
    EXPECT_EQ(l.pubgroup, 1);
}

TEST(ObjWriter, ModulesThatDoNotFitTheWorkArea) {
    // DATA with an 8-character public: 118 bytes of fixed records, 7 per block.
    std::vector<uint8_t> v = Bytes(65536);
    std::vector<uint8_t> m = BuildModule("D", v.data(), 64970, "_EGAdict", DATA, "");
    // 64970 bytes take 64 blocks: 64970 + 64 x 7 + 118 = 65536, exactly full. One byte more yields
    // an empty vector, which is how BuildModule reports a module that does not fit.
    EXPECT_EQ(m.size(), 65536u);
    EXPECT_EQ(Link(m).data.size(), 64970u);
    EXPECT_TRUE(BuildModule("D", v.data(), 64971, "_EGAdict", DATA, "").empty());
    EXPECT_TRUE(BuildModule("D", v.data(), 65535, "_EGAdict", DATA, "").empty());
    // 65536 would turn into 0 in a 16-bit length, yet it must be refused too and not built as an
    // empty module.
    EXPECT_TRUE(BuildModule("D", v.data(), 65536, "_EGAdict", DATA, "").empty());
}

class WrenletFiles : public test::FreshProgram {
protected:
    void SetUp() override {
        FreshProgram::SetUp();
        format = 'E';
        std::snprintf(ext, sizeof ext, "ABC");
        genobj = 1;
    }
    static void File(const char* name, size_t n) {
        std::ofstream out(name, std::ios::binary);
        std::vector<uint8_t> v = Bytes(n);
        out.write(reinterpret_cast<const char*>(v.data()), long(n));
    }
    // Runs a step that must end in ProgramExit with status 1 and returns what it printed. The
    // status starts at -1, so a step that returns normally fails the check.
    static std::string Stop(void (*f)()) {
        ::testing::internal::CaptureStdout();
        int status = -1;
        try {
            f();
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 1);
        return out;
    }
};

TEST_F(WrenletFiles, Results) {
    EXPECT_EQ(Wrenlet("MISSING", "OUT.OBJ", "_x", DATA, ""), -1);
    File("BIG", 65537);
    EXPECT_EQ(Wrenlet("BIG", "OUT.OBJ", "_x", DATA, ""), -2);
    File("EXACT", 65536);
    EXPECT_EQ(Wrenlet("EXACT", "OUT.OBJ", "_x", DATA, ""), -3);
    File("NEAR", 65000);
    // The input size is accepted, but 64 blocks at 7 extra bytes and 112 fixed bytes bring the
    // module to 65560.
    EXPECT_EQ(Wrenlet("NEAR", "OUT.OBJ", "_x", DATA, ""), -3);
    EXPECT_FALSE(std::filesystem::exists("OUT.OBJ"));  // nothing half written
}

TEST_F(WrenletFiles, CreateObjsMessages) {
    genobj = 0;
    CreateOBJs();  // without -OBJ nothing is looked at
    genobj = 1;
    EXPECT_NE(Stop(CreateOBJs).find("Error making Header OBJ file!"), std::string::npos);
    // A 30-byte header gets past the first step, so the missing dictionary is now what stops the
    // run.
    File("EGAHEAD.ABC", 30);
    EXPECT_NE(Stop(CreateOBJs).find("Error making Dictionary OBJ file!"), std::string::npos);
    File("EGAHEAD.ABC", 65536);
    EXPECT_NE(Stop(CreateOBJs).find("ERROR: EGAHEAD.ABC is too big to become an OBJ module!"), std::string::npos);
}

}  // namespace
}  // namespace tilmak
