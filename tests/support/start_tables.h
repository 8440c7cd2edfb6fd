// The tables start-up allocates from the run settings, for fixtures that
// run a piece of the program without start-up.
#pragma once
#include "core/settings.h"
#include "store/databuffer.h"

namespace tilmak::test {

// Each table of the size start-up gives it for the settings as they stand,
// every byte zero.
inline void TakeStartTables() {
    if (bit) {
        if (cmpt8) T8bit.assign(600, 0);
        T16bit.assign(600, 0);
        T32bit.assign(600, 0);
    }
    PicTable.assign(maxpics, PicStruct{});
    PicmTable.assign(maxpics, PicStruct{});
    PicOffs.assign(size_t(maxpics) + 1, 0);
    PicMOffs.assign(size_t(maxpics) + 1, 0);
    Sparse.assign(size_t(totalobjects) * 8, 0);
    databuffer.assign(size_t(bufmax), 0);
    PicNames.assign(size_t(maxpics) * NAMELEN, 0);
    PicMNames.assign(size_t(maxpics) * NAMELEN, 0);
    SpriteNames.assign(size_t(MAXSPRITES) * NAMELEN, 0);
    ChunkNames.assign(size_t(MAXLUMPS) * LUMPNAMELEN, 0);
    MiscNames.assign(size_t(MAXMISC) * NAMELEN, 0);
    MiscFNames.assign(2600, 0);
}

}  // namespace tilmak::test
