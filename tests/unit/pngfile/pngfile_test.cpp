// The PNG writer on targets that fail: a file that stops growing part way
// (the file size limit stands in for a full disk) and /dev/full, each with
// an image whose bytes all wait in the stdio buffer until the file is closed
// and one large enough for libpng's own writes to fail.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pngfile/pngfile.h"
#include "support/scratchdir.h"

namespace tilmak::test {
namespace {

using pngfile::WritePngFile;

std::vector<uint8_t> Noise(size_t n) {
    std::mt19937 rng(7);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = uint8_t(rng());
    return v;
}

// Files of this process may not grow beyond limit bytes while it lives; a
// write beyond fails instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_{};
    sighandler_t oldSignal_;
};

TEST(PngFile, WrittenPixelsReadBack) {
    ScratchDir scratch;
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "RGBA" : "RGB");
        const int w = 5, h = 3, channels = alpha ? 4 : 3;
        const std::vector<uint8_t> px = Noise(size_t(w) * h * channels);
        std::string why;
        ASSERT_TRUE(WritePngFile("OUT.png", w, h, alpha, px.data(), why)) << why;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, "OUT.png"));
        image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
        EXPECT_EQ(image.width, png_uint_32(w));
        EXPECT_EQ(image.height, png_uint_32(h));
        EXPECT_EQ(back, px);
    }
}

// Colour numbers stay the numbers, and the palette the one given: a paint
// program opens the page in the adapter's colours.
TEST(PngFile, IndexedPixelsAndPaletteReadBack) {
    ScratchDir scratch;
    for (int colours : {4, 16, 256}) {
        SCOPED_TRACE(colours);
        const int w = 7, h = 3;
        std::vector<uint8_t> px = Noise(size_t(w) * h), palette = Noise(size_t(colours) * 3);
        for (uint8_t& b : px) b = uint8_t(b % colours);
        std::string why;
        ASSERT_TRUE(pngfile::WriteIndexedPngFile("OUT.png", w, h, palette, px.data(), why)) << why;
        FILE* f = std::fopen("OUT.png", "rb");
        ASSERT_NE(f, nullptr);
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png_get_bit_depth(png, info), 8);
        png_colorp plte = nullptr;
        int n = 0;
        png_get_PLTE(png, info, &plte, &n);
        std::vector<uint8_t> backPalette;
        for (int i = 0; i < n; i++) backPalette.insert(backPalette.end(), {plte[i].red, plte[i].green, plte[i].blue});
        std::vector<uint8_t> back;
        png_bytepp rows = png_get_rows(png, info);
        for (int y = 0; y < h; y++) back.insert(back.end(), rows[y], rows[y] + w);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        EXPECT_EQ(backPalette, palette);
        EXPECT_EQ(back, px);
    }
    std::string why;
    const uint8_t px = 0;
    EXPECT_FALSE(pngfile::WriteIndexedPngFile("NONE.png", 1, 1, {}, &px, why));
    EXPECT_FALSE(std::filesystem::exists("NONE.png"));
}

TEST(PngFile, AFailedWriteLeavesNoPartialFile) {
    struct Case {
        const char* what;
        int side;   // square RGB image
    } cases[] = {
        {"fails when the file is closed", 1},
        {"fails inside libpng", 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const std::vector<uint8_t> px = Noise(size_t(c.side) * c.side * 3);
        std::string why;
        bool ok;
        {
            FileSizeLimit limit(c.side == 1 ? 16 : 1024);
            ok = WritePngFile("OUT.png", c.side, c.side, false, px.data(), why);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(why, "could not be written");
        EXPECT_FALSE(std::filesystem::exists("OUT.png"));
    }
}

TEST(PngFile, AFullDeviceIsReportedAndLeftAlone) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (int side : {1, 128}) {
        SCOPED_TRACE(side);
        ScratchDir scratch;
        std::filesystem::create_symlink("/dev/full", "OUT.png");
        const std::vector<uint8_t> px = Noise(size_t(side) * side * 3);
        std::string why;
        EXPECT_FALSE(WritePngFile("OUT.png", side, side, false, px.data(), why));
        EXPECT_EQ(why, "could not be written");
        // Nothing of ours to remove: the link and the device stay.
        EXPECT_TRUE(std::filesystem::is_symlink("OUT.png"));
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
}

TEST(PngFile, AFolderThatIsNotThereIsNoTarget) {
    ScratchDir scratch;
    const std::vector<uint8_t> px = Noise(3);
    std::string why;
    EXPECT_FALSE(WritePngFile("NOSUCH/OUT.png", 1, 1, false, px.data(), why));
    EXPECT_EQ(why, "cannot be created");
}

}  // namespace
}  // namespace tilmak::test
