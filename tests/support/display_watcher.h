// A presenter that says it reads the display and does nothing else: while
// one is installed the grab draws on the emulated display, as it does for a
// window, the terminal screen or snapshots, and a test can look at it.
#pragma once
#include "platform/presenter.h"

namespace tilmak::test {

class DisplayWatcher : public pc::Presenter {
public:
    DisplayWatcher() { pc::AddPresenter(this); }
    ~DisplayWatcher() override { pc::RemovePresenter(this); }
    DisplayWatcher(const DisplayWatcher&) = delete;
    DisplayWatcher& operator=(const DisplayWatcher&) = delete;
};

}  // namespace tilmak::test
