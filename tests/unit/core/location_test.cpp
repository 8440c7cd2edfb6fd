// Diagnostics while the display is drawn on standard error's terminal: held
// back, so the screen is not scrolled, and written once the console is shut
// down and the terminal is given back.
#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/location.h"

namespace tilmak {
namespace {

struct HeldDiagnostics : ::testing::Test {
    void SetUp() override {
        ResetPlace();
        place.script = "T.SCR";
    }
    void TearDown() override {
        errorOnDisplay = false;
        ResetPlace();
    }
};

TEST_F(HeldDiagnostics, WaitForTheTerminalToComeBack) {
    errorOnDisplay = true;
    EnterLine(3, "LAOD TITLE");
    ::testing::internal::CaptureStderr();
    Warn("'LAOD' is no keyword");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ::testing::internal::CaptureStderr();
    ConsoleShutdown();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "T.SCR:3: warning: 'LAOD' is no keyword\nLAOD TITLE\n");

    // Written once only.
    ::testing::internal::CaptureStderr();
    ConsoleShutdown();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(HeldDiagnostics, WrittenAtOnceElsewhere) {
    EnterLine(7, "GARB 1");
    ::testing::internal::CaptureStderr();
    Warn("'GARB' is no keyword");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "T.SCR:7: warning: 'GARB' is no keyword\nGARB 1\n");
}

TEST_F(HeldDiagnostics, AFloodIsCut) {
    errorOnDisplay = true;
    for (int i = 1; i <= 600; i++) {
        EnterLine(i, "X");
        Warn("w");
    }
    ::testing::internal::CaptureStderr();
    WriteHeldDiagnostics();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("T.SCR:500: warning: w\n"), std::string::npos);
    EXPECT_EQ(err.find("T.SCR:501:"), std::string::npos);
    EXPECT_NE(err.find("tilmak: 100 more diagnostics left out\n"), std::string::npos) << err.substr(err.size() - 80);
}

}  // namespace
}  // namespace tilmak
