// tilmak's pngfile.h and pngread.h: every function carried out by the PNG
// module, which is loaded at the first call. Without the module a function
// fails as it does on a file it cannot handle, why naming the module.
#include "platform/module.h"
#include "pngfile/module.h"

namespace tilmak::pngfile {

const ModuleFunctions* Module(std::string* why) {
    return static_cast<const ModuleFunctions*>(pc::ModuleTable("png", why));
}

namespace {

const ModuleFunctions* Functions(std::string& why) {
    std::string fault;
    const ModuleFunctions* f = Module(&fault);
    if (!f) why = "needs " + pc::ModuleFile("png") + ": " + fault;
    return f;
}

}  // namespace

bool WritePngFile(const std::string& path, int width, int height, bool alpha, const uint8_t* pixels,
                  std::string& why) {
    const ModuleFunctions* f = Functions(why);
    return f && f->writePngFile(path, width, height, alpha, pixels, why);
}

bool WriteIndexedPngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& palette,
                         const uint8_t* pixels, std::string& why) {
    const ModuleFunctions* f = Functions(why);
    return f && f->writeIndexedPngFile(path, width, height, palette, pixels, why);
}

bool ReadPng(const uint8_t* data, size_t size, uint64_t maxBytes, PngImage& image, std::string& why) {
    const ModuleFunctions* f = Functions(why);
    return f && f->readPng(data, size, maxBytes, image, why);
}

}  // namespace tilmak::pngfile
