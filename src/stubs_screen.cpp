// Placeholder until the screen reader lands; its author deletes this file.
#include "screen/lbmload.h"
namespace tilmak {
std::vector<uint8_t> LoadLBM(char*, LBMtype*) { return {}; }
}  // namespace tilmak
