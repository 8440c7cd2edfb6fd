// Code page 437, the PC's character set, mapped to Unicode.
#pragma once
#include <cstdint>
#include <string>

namespace tilmak::pc {

char16_t Cp437ToUnicode(uint8_t c);
void AppendCp437Utf8(std::string& out, uint8_t c);

}  // namespace tilmak::pc
