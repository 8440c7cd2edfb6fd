// The PNG module's entry: the functions of pngfile.cpp, for this version.
#include "pngfile/module.h"

#include <cstring>

extern "C" const void* tilmak_module(const char* version) {
    static const tilmak::pngfile::ModuleFunctions functions{&tilmak::pngfile::WritePngFile};
    return std::strcmp(version, TILMAK_VERSION) == 0 ? &functions : nullptr;
}
