// The window: the emulated display as the PC's monitor showed it, the
// graphics modes at 320x200 and text mode in the 8x16 font, scaled by whole
// numbers. Keys typed in it are the program's keys; closing it is Esc.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "core/settings.h"
#include "platform/display.h"
#include "platform/font8x16.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/speaker.h"
#include "platform/textscreen.h"

namespace tilmak::presenter {

namespace {

constexpr int VIEWW = 640, VIEWH = 400;  // text mode's 80x25 cells of 8x16

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
uint32_t seenDisplay = ~0u, seenText = ~0u;
int seenMode = -1, seenCursorX = -1, seenCursorY = -1;
std::chrono::steady_clock::time_point lastDraw;
bool dirty = true;

void Draw() {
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

bool Changed() {
    return dirty || seenDisplay != pc::displayChanges || seenMode != pc::biosMode ||
           (pc::InTextMode() && (seenText != pc::textChanges || seenCursorX != pc::cursorX || seenCursorY != pc::cursorY));
}

// --sound: the speaker's square wave through the window's audio device.
SDL_AudioDeviceID audio = 0;
std::atomic<int> toneHz{0};
double phase = 0;
constexpr int RATE = 48000;

void Tone(void*, Uint8* stream, int len) {
    auto* out = reinterpret_cast<int16_t*>(stream);
    int hz = toneHz.load();
    for (int i = 0; i < len / 2; i++) {
        out[i] = hz ? (phase < 0.5 ? 2500 : -2500) : 0;
        phase += double(hz) / RATE;
        if (phase >= 1) phase -= 1;
    }
}

void Speaker(bool on, int hz) { toneHz = on ? hz : 0; }

void OpenSound() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = Tone;
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(audio, 0);
    pc::speakerHook = Speaker;
}

void CloseSound() {
    if (audio == 0) return;
    pc::speakerHook = nullptr;
    SDL_CloseAudioDevice(audio);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio = 0;
}

void Close() {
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

void Update(bool force) {
    if (!window) return;
    if (!Changed()) return;
    if (!force && std::chrono::steady_clock::now() - lastDraw < std::chrono::milliseconds(15)) return;
    Draw();
}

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

void Handle(const SDL_Event& e) {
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

// The keyboard's pump: pending events, waiting up to waitMs for one.
bool Events(int waitMs) {
    if (!window) return false;
    SDL_Event e;
    bool got = waitMs > 0 ? SDL_WaitEventTimeout(&e, waitMs) != 0 : SDL_PollEvent(&e) != 0;
    while (got) {
        Handle(e);
        if (!window) return false;
        got = SDL_PollEvent(&e) != 0;
    }
    Update(false);
    return window != nullptr;
}

void Shutdown() {
    if (window) Close();
}

const pc::PresenterStruct windowPresenter = {"window", Update, nullptr, nullptr, Shutdown};

bool Open() {
    if (window) return true;
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wl || !*wl)) return false;
    // SIGINT and SIGTERM stay the program's own (platform/signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    window = SDL_CreateWindow("TILMAK", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, VIEWW, VIEWH,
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
        return false;
    }
    SDL_StopTextInput();
    if (soundOn) OpenSound();
    pc::AddPresenter(&windowPresenter);
    pc::windowEvents = Events;
    dirty = true;
    Draw();
    return true;
}

struct Register {
    Register() { pc::openWindowHook = Open; }
} registerWindow;

}  // namespace

}  // namespace tilmak::presenter
