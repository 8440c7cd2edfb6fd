// tilmak's pngfile.h: every function carried out by the PNG module, which is
// loaded at the first call. Without the module a function fails as it does
// on a file it cannot handle, with the reason in why.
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
    if (!f) why = "cannot be handled: " + fault;
    return f;
}

}  // namespace

bool WritePngFile(const std::string& path, int width, int height, bool alpha, const uint8_t* pixels,
                  std::string& why) {
    const ModuleFunctions* f = Functions(why);
    return f && f->writePngFile(path, width, height, alpha, pixels, why);
}

}  // namespace tilmak::pngfile
