// Damaged files by the thousand: each must convert to a screen of the size its
// header gives, or stop with a message. Under the sanitizer build this is the
// quick check that no damage makes the reader leave its buffers.
#include "screen_fixture.h"

namespace screentest {
namespace {

using MutationTest = ScreenTest;

TEST_F(MutationTest, DamagedFilesConvertOrStop) {
    std::vector<std::vector<uint8_t>> seeds;
    for (int planes : {2, 4, 8, 0})
        for (bool compress : {false, true}) {
            IlbmOptions o;
            o.pbm = planes == 0;
            o.planes = planes ? planes : 8;
            o.compress = compress;
            o.beforeCMAP = {{"DPPS", {1, 2, 3}}};
            seeds.push_back(MakeILBM(Pattern(32, 3, planes ? planes : 8), o));
        }
    lbmmemmax = 1u << 20;
    uint32_t s = 12345;
    auto rnd = [&s] { return (s = s * 1664525u + 1013904223u) >> 8; };
    int converted = 0, stopped = 0;
    for (int i = 0; i < 3000; i++) {
        std::vector<uint8_t> file = seeds[size_t(i) % seeds.size()];
        for (int k = 1 + int(rnd() % 4); k > 0; k--) {
            size_t at = rnd() % file.size();
            switch (rnd() % 4) {
                case 0: file[at] = uint8_t(rnd()); break;                     // any byte
                case 1: file[at] = rnd() % 2 ? 0x80 : 0xFF; break;   // no-op, longest run
                case 2: file.resize(at + 1); break;                            // cut
                case 3: file[at] ^= uint8_t(1u << (rnd() % 8)); break;         // one bit
            }
        }
        WriteFile("M.LBM", file);
        Result r = Load("m");
        if (r.ok) {
            converted++;
            ASSERT_EQ(r.screen.size(), size_t(uint16_t(CurrentLBM.width) / 8) * uint16_t(CurrentLBM.height) *
                                           size_t(CurrentLBM.planes))
                << "input " << i;
        } else {
            stopped++;
            ASSERT_FALSE(r.message.empty()) << "input " << i;
        }
    }
    // Both ways out are taken, so the damage reaches the rows and the checks.
    EXPECT_GT(converted, 100);
    EXPECT_GT(stopped, 100);
}

}  // namespace
}  // namespace screentest
