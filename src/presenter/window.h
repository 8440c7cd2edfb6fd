// The window: the emulated display as the PC's monitor showed it, the
// graphics modes at 320x200 and text mode in the 8x16 font, scaled by whole
// numbers. It opens when the display goes to the grab's graphics mode; keys
// typed in it are the program's keys; closing it is Esc. Its title says what
// the display shows; while a pause waits, a caption over the display's last
// text row says so too, with the keys.
#pragma once
#include <memory>
#include <string>

#include "platform/presenter.h"

namespace tilmak::presenter {

class Window : public pc::Presenter {
public:
    // sound: the speaker's tone plays through the window (--sound).
    explicit Window(bool sound);
    ~Window() override;
    void GraphicsOn() override;
    void Update(bool force) override;
    void PausePoint(const pc::PauseView& view) override;
    void Speaker(bool on, int hz) override;
    bool TakeEvents(int waitMs) override;
    bool ShowsDisplay() const override;
    bool ReadsDisplay() const override { return ShowsDisplay(); }  // closed, it never opens again
    void Shutdown() override;
    void RunEnd() override {}  // open for the whole watch, showing each new grab

private:
    struct Sdl;  // the window's SDL objects, only in window.cpp
    std::unique_ptr<Sdl> sdl_;
    bool sound_;
    std::string title_ = "TILMAK";
};

// What the window module (tilmak-window.so) holds: the window is made there,
// with SDL2, and only a run that opens it loads the module.
struct WindowModule {
    pc::Presenter* (*make)(bool sound);
};

}  // namespace tilmak::presenter
