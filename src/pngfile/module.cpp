// The PNG module's entry: the functions of pngfile.cpp and pngread.cpp, for
// this version.
#include "pngfile/module.h"

#include <cstring>

extern "C" const void* tilmak_module(const char* version) {
    using namespace tilmak::pngfile;
    static const ModuleFunctions functions{&WritePngFile, &WriteIndexedPngFile, &ReadPng};
    return std::strcmp(version, TILMAK_VERSION) == 0 ? &functions : nullptr;
}
