/*
 * Zeroes the font, sprite and character tables whole; sizeof covers them fully because they are
 * arrays, not pointers.
 */
#include "grab/items.h"

#include <cstring>

namespace tilmak {

void ResetItems() {
    std::memset(FontOffs, 0, sizeof FontOffs);
    std::memset(FontMOffs, 0, sizeof FontMOffs);
    std::memset(SpriteTable, 0, sizeof SpriteTable);
    std::memset(SpriteOffs, 0, sizeof SpriteOffs);
    std::memset(cwidths, 0, sizeof cwidths);
    std::memset(charoff, 0, sizeof charoff);
}

}  // namespace tilmak
