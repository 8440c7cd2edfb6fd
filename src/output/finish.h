// The output stage: numbering, coding and writing every output file.
#pragma once
#include <cstdint>
#include <vector>

namespace tilmak {

inline int32_t currentlen = 0;
inline int32_t oldlen = 0;
inline int32_t constlen = 0, constcomp = 0;
inline std::vector<int32_t> fileoffs;
inline uint16_t start = 0;
inline uint16_t numall = 0;
inline uint16_t allsparse = 0;

[[noreturn]] void FinishUp();

}  // namespace tilmak
