// Tables the font, picture and sprite grabbers fill and the output stage reads.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace tilmak {

inline int32_t FontOffs[10];     // positions in FONT.TMP; entry i + 1 ends font i
inline int32_t FontMOffs[10];    // positions in FONTM.TMP
inline SprStruct SpriteTable[800];
inline int32_t SpriteOffs[801];  // positions in SPRITE.TMP
// PicTable, PicmTable, PicOffs, PicMOffs and the name arrays: core/settings.h

// Working tables of one font grab.
inline int8_t cwidths[256];
inline int16_t charoff[256];

// Every table above back to its start-up state (for tests).
void ResetItems();

}  // namespace tilmak
