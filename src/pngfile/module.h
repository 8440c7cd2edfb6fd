// pngfile.h and pngread.h as the PNG module (tilmak-png.so) holds them:
// tilmak calls the functions through this table (ondemand.cpp), so only a run
// that reads or writes a PNG file maps libpng. A function added to either
// header gets a member here, its address in module.cpp and its forwarder in
// ondemand.cpp.
#pragma once
#include <string>

#include "pngfile/pngfile.h"
#include "pngfile/pngread.h"

namespace tilmak::pngfile {

struct ModuleFunctions {
    decltype(&WritePngFile) writePngFile;
    decltype(&WriteIndexedPngFile) writeIndexedPngFile;
    decltype(&ReadPng) readPng;
};

// The module at its first use; nullptr when it can't be loaded, why saying so.
const ModuleFunctions* Module(std::string* why = nullptr);

}  // namespace tilmak::pngfile
