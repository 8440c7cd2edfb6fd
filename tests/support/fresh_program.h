// The base of the fixtures that run a piece of the program in this process:
// every test starts from the program's full reset, in a fresh working
// folder, and a fixture then sets only what its tests need.
#pragma once
#include <gtest/gtest.h>

#include "driver/startup.h"
#include "support/scratchdir.h"

namespace tilmak::test {

class FreshProgram : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    // Before the folder goes: the reset lets go of what the test left in it.
    void TearDown() override { ResetAll(); }

    ScratchDir scratch;  // made before SetUp, removed after TearDown
};

}  // namespace tilmak::test
