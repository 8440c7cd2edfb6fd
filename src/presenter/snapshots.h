// PNG snapshots of the display at every pause point (--snapshots=DIR), so a
// run without a screen can still be looked at.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/presenter.h"

namespace tilmak::presenter {

class Snapshots : public pc::Presenter {
public:
    explicit Snapshots(std::string dir) : dir_(std::move(dir)) {}
    // One PNG when the display changed since the last one and a screen has
    // been loaded: DIR/0001-TILESE.png for ART\TILESE.LBM, and so on.
    void PausePoint(std::string_view screen) override;

private:
    std::string dir_;
    int sequence_ = 0;
    uint32_t lastChanges_ = ~0u;
    bool warned_ = false;
};

}  // namespace tilmak::presenter
