// Helpers of the presenter tests: tools run as commands, PNG files read
// through netpbm, the fixture project, and an in-process run that records
// the emulated display at every pause point.
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {

// The output of a shell command, and its exit status.
inline std::string Shell(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// The program waits for a key at a pause: its main thread sleeps in the
// key wait's poll, which has a timeout of at most 100 ms (the waits for the
// X server's replies have none). A pause throws away a key typed before it
// gets there, so a test types only once this holds.
inline bool WaitsForKey(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string line;
    std::getline(in, line);
#if defined(__x86_64__)
    if (line.rfind("7 ", 0) != 0) return false;   // poll(fds, nfds, timeout)
    const char* p = line.c_str() + 2;
    char* end = nullptr;
    std::strtoull(p, &end, 16);
    std::strtoull(end, &end, 16);
    const unsigned long long timeout = std::strtoull(end, &end, 16);
    return timeout >= 1 && timeout <= 100;
#else
    std::ifstream wc("/proc/" + std::to_string(pid) + "/wchan");
    std::string wchan;
    std::getline(wc, wchan);
    return wchan.find("poll") != std::string::npos;
#endif
}

inline bool HaveTool(const std::string& name) {
    int st = 1;
    Shell("command -v " + name + " >/dev/null 2>&1", &st);
    return st == 0;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<uint32_t> px;  // 0xRRGGBB
};

// A PNG (or any image netpbm's anytopnm reads) as pixels.
inline Rgb ReadImage(const std::string& file, const std::string& converter = "pngtopnm") {
    Rgb img;
    std::string ppm = Shell(converter + " '" + file + "' 2>/dev/null");
    // P6 width height maxval, then the bytes.
    size_t pos = 0;
    auto token = [&]() {
        while (pos < ppm.size() && isspace(uint8_t(ppm[pos]))) pos++;
        size_t start = pos;
        while (pos < ppm.size() && !isspace(uint8_t(ppm[pos]))) pos++;
        return ppm.substr(start, pos - start);
    };
    if (token() != "P6") return img;
    int w = std::atoi(token().c_str()), h = std::atoi(token().c_str()), max = std::atoi(token().c_str());
    pos++;
    if (max != 255 || ppm.size() < pos + size_t(w) * size_t(h) * 3) return img;
    img.width = w;
    img.height = h;
    img.px.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < img.px.size(); i++) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(ppm.data()) + pos + i * 3;
        img.px[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return img;
}

// A screen of the adapter's depth: colour 1 all over, a block of colour 2
// top left and one of colour 3 (or the adapter's top colour) beside it.
inline std::vector<uint8_t> FixtureScreen(char adapter) {
    Picture pic = MakePicture(320, 200, 1);
    int planes = adapter == 'C' ? 2 : adapter == 'E' ? 4 : 8;
    uint8_t top = uint8_t((1 << planes) - 1);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 48; x++) pic.pixels[size_t(y) * 320 + size_t(x)] = x < 24 ? 2 : top;
    if (planes == 8) {
        pic.palette.assign(256 * 3, 0);
        for (int i = 0; i < 256; i++) {
            pic.palette[size_t(i) * 3] = uint8_t(i * 7);
            pic.palette[size_t(i) * 3 + 1] = uint8_t(255 - i);
            pic.palette[size_t(i) * 3 + 2] = uint8_t(i * 3);
        }
    }
    IlbmOptions opt;
    opt.planes = planes;
    return MakeILBM(pic, opt);
}

// Two pictures from one screen, then a second screen: pause points at the
// second LOAD and at the end of the section.
inline const char* const kPresenterScript =
    "BEGIN TST\r\n"
    "START PIC\r\n"
    "LOAD A\r\nGRAB 0,0,3,5,LEFT\r\nGRAB 3,0,3,5,RIGHT\r\n"
    "LOAD B\r\nGRAB 0,0,6,5,BOTH\r\n"
    "END\r\n";

inline void WriteFixture(const TempDir& dir, char adapter) {
    std::vector<uint8_t> screen = FixtureScreen(adapter);
    dir.Write(std::string("A") + adapter + ".LBM", screen);
    dir.Write(std::string("B") + adapter + ".LBM", screen);
    dir.Write("T.SCR", kPresenterScript);
}

}  // namespace tilmak::test
