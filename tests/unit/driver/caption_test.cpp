// The section a pause names: the word of the script's START, also for the
// ALT sections, which share their TILE twins' kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stop.h"
#include "driver/script.h"
#include "driver/startup.h"
#include "platform/presenter.h"
#include "support/ilbm_writer.h"
#include "support/scratchdir.h"

namespace tilmak::test {
namespace {

class Sections : public pc::Presenter {
public:
    void PausePoint(const pc::PauseView& view) override {
        if (!view.screen.empty()) captions.push_back(pc::PauseWhat(view));
    }
    std::vector<std::string> captions;
};

TEST(PauseCaption, NamesTheSectionAsTheScriptDoes) {
    const struct {
        const char* section;
        std::string want;
    } cases[] = {
        {"TILE16", "TILE16 from AE.LBM - 0 tiles grabbed"},
        {"ALT16", "ALT16 from AE.LBM - 0 tiles grabbed"},
        {"ALT8M", "ALT8M from AE.LBM - 0 tiles grabbed"},
        {"ALT32", "ALT32 from AE.LBM - 0 tiles grabbed"},
        {"PIC", "PIC from AE.LBM - 0 pictures grabbed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        ResetAll();
        Sections watch;
        pc::AddPresenter(&watch);
        ScratchDir dir;
        const std::vector<uint8_t> screen = MakeILBM(MakePicture(320, 200, 0));
        dir.Write("AE.LBM", screen);
        dir.Write("AME.LBM", screen);
        // The script ends after the LOAD: the key check there is the pause point.
        dir.Write("T.SCR", std::string("BEGIN X\r\nSTART ") + c.section + "\r\nLOAD A\r\nSTART PIC\r\n");
        std::vector<std::string> args = {"tilmak", "-E", "-F", "T.SCR"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        try {
            StartUp(int(args.size()), argv.data());
            RunScript();
        } catch (const ProgramExit&) {
        }
        pc::RemovePresenter(&watch);
        ResetAll();
        ASSERT_FALSE(watch.captions.empty());
        EXPECT_EQ(watch.captions.front(), c.want);
    }
}

}  // namespace
}  // namespace tilmak::test
