// Reading ILBM and PBM screen files into the adapter's layout.
#pragma once
#include <cstdint>
#include <vector>

#include "common/types.h"

namespace tilmak {

// The converted screens; empty when none is loaded.
inline std::vector<uint8_t> lbmscreen;
inline std::vector<uint8_t> maskscreen;
inline LBMtype CurrentLBM;
inline char typestr[5];   // form type of the last file read

// filename: a 64-byte buffer, completed in place (upper case, ".LBM").
std::vector<uint8_t> LoadLBM(char* filename, LBMtype* thelbm);

}  // namespace tilmak
