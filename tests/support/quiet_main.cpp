// The main of the tests of core and the layers above it, which print
// through the console.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/presenter.h"
#include "support/quiet_main.h"

namespace tilmak::test {

presenter::PlainLines& QuietLines() {
    static presenter::PlainLines lines(stdout);
    return lines;
}

}  // namespace tilmak::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tilmak::pc::AddPresenter(&tilmak::test::QuietLines());
    return RUN_ALL_TESTS();
}
