#include "presenter/window.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/font8x16.h"
#include "platform/keyboard.h"
#include "platform/textscreen.h"

namespace tilmak::presenter {

namespace {

constexpr int VIEWW = 640, VIEWH = 400;  // text mode's 80x25 cells of 8x16
constexpr int RATE = 48000;              // of the speaker's square wave

pc::Key KeyOf(const SDL_Keysym& k) {
    switch (k.sym) {
    case SDLK_TAB: return {9, 15};
    case SDLK_RETURN: case SDLK_KP_ENTER: return {13, 28};
    case SDLK_ESCAPE: return {27, 1};
    case SDLK_BACKSPACE: return {8, 14};
    case SDLK_UP: return {0, 72};
    case SDLK_DOWN: return {0, 80};
    case SDLK_LEFT: return {0, 75};
    case SDLK_RIGHT: return {0, 77};
    case SDLK_HOME: return {0, 71};
    case SDLK_END: return {0, 79};
    case SDLK_PAGEUP: return {0, 73};
    case SDLK_PAGEDOWN: return {0, 81};
    default: break;
    }
    if (k.sym >= 32 && k.sym < 127) {
        uint8_t c = uint8_t(k.sym);
        if ((k.mod & KMOD_SHIFT) && c >= 'a' && c <= 'z') c = uint8_t(c - 32);
        if ((k.mod & KMOD_CTRL) && c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 1);
        return pc::KeyFromByte(c);
    }
    return {0, 0};
}

}  // namespace

struct Window::Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    uint32_t seenDisplay = ~0u, seenText = ~0u;
    int seenMode = -1, seenCursorX = -1, seenCursorY = -1;
    std::chrono::steady_clock::time_point lastDraw;
    bool dirty = true;
    std::string caption;  // while a pause waits

    // --sound: the speaker's square wave through the window's audio device.
    SDL_AudioDeviceID audio = 0;
    std::atomic<int> toneHz{0};
    double phase = 0;

    void Open(bool sound, const std::string& title);
    void Close();
    void Draw();
    bool Changed() const;
    void Handle(const SDL_Event& e);
    void OpenSound();
    void CloseSound();
    static void Tone(void* self, Uint8* stream, int len);
};

void Window::Sdl::Draw() {
    std::vector<uint32_t> frame(size_t(VIEWW) * VIEWH);
    if (pc::InTextMode()) {
        frame = pc::TextToRGB(true);
    } else {
        // Every display pixel as a 2x2 block.
        std::vector<uint32_t> px = pc::DisplayToRGB();
        if (px.size() == 320u * 200u)
            for (int y = 0; y < VIEWH; y++)
                for (int x = 0; x < VIEWW; x++) frame[size_t(y) * VIEWW + size_t(x)] = px[size_t(y / 2) * 320 + size_t(x / 2)];
    }
    if (!caption.empty()) {
        // Black on grey over the bottom row of 8x16 cells.
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < VIEWW; x++) {
                size_t col = size_t(x / 8);
                uint8_t ch = col < caption.size() ? uint8_t(caption[col]) : ' ';
                bool ink = pc::font8x16[ch][y] & (0x80 >> (x % 8));
                frame[size_t(VIEWH - 16 + y) * VIEWW + size_t(x)] = ink ? 0x000000u : 0xAAAAAAu;
            }
    }
    for (uint32_t& p : frame) p |= 0xFF000000u;
    SDL_UpdateTexture(texture, nullptr, frame.data(), VIEWW * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    seenDisplay = pc::displayChanges;
    seenText = pc::textChanges;
    seenMode = pc::biosMode;
    seenCursorX = pc::cursorX;
    seenCursorY = pc::cursorY;
    lastDraw = std::chrono::steady_clock::now();
    dirty = false;
}

bool Window::Sdl::Changed() const {
    return dirty || seenDisplay != pc::displayChanges || seenMode != pc::biosMode ||
           (pc::InTextMode() && (seenText != pc::textChanges || seenCursorX != pc::cursorX || seenCursorY != pc::cursorY));
}

void Window::Sdl::Tone(void* self, Uint8* stream, int len) {
    Sdl& s = *static_cast<Sdl*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);
    int hz = s.toneHz.load();
    for (int i = 0; i < len / 2; i++) {
        out[i] = hz ? (s.phase < 0.5 ? 2500 : -2500) : 0;
        s.phase += double(hz) / RATE;
        if (s.phase >= 1) s.phase -= 1;
    }
}

void Window::Sdl::OpenSound() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = Tone;
    want.userdata = this;
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(audio, 0);
}

void Window::Sdl::CloseSound() {
    if (audio == 0) return;
    SDL_CloseAudioDevice(audio);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio = 0;
    toneHz = 0;
}

void Window::Sdl::Close() {
    CloseSound();
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    // All of SDL, so the libraries it started (D-Bus and the like) let go too.
    SDL_Quit();
}

void Window::Sdl::Open(bool sound, const std::string& title) {
    // SIGINT and SIGTERM stay the program's own (platform/signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, VIEWW, VIEWH,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // The software renderer: a 640x400 picture needs no GPU, and no GL driver gets loaded.
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer) {
        // Whole-number scaling with the 8:5 shape kept.
        SDL_RenderSetLogicalSize(renderer, VIEWW, VIEWH);
        SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, VIEWW, VIEWH);
    }
    if (!texture) {
        Close();
        return;
    }
    SDL_StopTextInput();
    if (sound) OpenSound();
    dirty = true;
    Draw();
}

void Window::Sdl::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN: {
        pc::Key k = KeyOf(e.key.keysym);
        if (k.ch || k.scan) pc::PushKey(k);
        break;
    }
    case SDL_QUIT:
        // Closing the window is the user's Esc: the run stops at the next key check.
        pc::PushKey({27, 1});
        Close();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) dirty = true;
        break;
    default:
        break;
    }
}

Window::Window(bool sound) : sound_(sound) {}

Window::~Window() = default;

// Opened once, by the display's first graphics mode; closed for good by the
// user or at the end.
void Window::GraphicsOn() {
    if (sdl_) return;
    sdl_ = std::make_unique<Sdl>();
    sdl_->Open(sound_, title_);
}

void Window::PausePoint(const pc::PauseView& view) {
    title_ = "TILMAK - " + pc::PauseCaption(view, 200);
    if (!sdl_ || !sdl_->window) return;
    SDL_SetWindowTitle(sdl_->window, title_.c_str());
    std::string caption = view.waits ? pc::PauseCaption(view, VIEWW / 8) : std::string();
    if (caption == sdl_->caption) return;
    sdl_->caption = caption;
    sdl_->Draw();
}

void Window::Update(bool force) {
    if (!sdl_ || !sdl_->window || !sdl_->Changed()) return;
    if (!force && std::chrono::steady_clock::now() - sdl_->lastDraw < std::chrono::milliseconds(15)) return;
    sdl_->Draw();
}

void Window::Speaker(bool on, int hz) {
    if (sdl_ && sdl_->audio) sdl_->toneHz = on ? hz : 0;
}

// The keyboard's pump: pending events, waiting up to waitMs for one.
bool Window::TakeEvents(int waitMs) {
    if (!sdl_ || !sdl_->window) return false;
    SDL_Event e;
    bool got = waitMs > 0 ? SDL_WaitEventTimeout(&e, waitMs) != 0 : SDL_PollEvent(&e) != 0;
    while (got) {
        sdl_->Handle(e);
        if (!sdl_->window) return false;
        got = SDL_PollEvent(&e) != 0;
    }
    Update(false);
    return sdl_->window != nullptr;
}

bool Window::ShowsDisplay() const { return sdl_ && sdl_->window; }

void Window::Shutdown() {
    if (sdl_ && sdl_->window) sdl_->Close();
}

}  // namespace tilmak::presenter

// The module's entry: the window's maker, for this version. What the window
// reads of the PC (display, text cells, keyboard) is the program's own,
// exported by tilmak.
extern "C" const void* tilmak_module(const char* version) {
    static const tilmak::presenter::WindowModule module{
        [](bool sound) -> tilmak::pc::Presenter* { return new tilmak::presenter::Window(sound); }};
    return std::strcmp(version, TILMAK_VERSION) == 0 ? &module : nullptr;
}
