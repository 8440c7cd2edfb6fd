// The tile sections: one chunk per tile, or one chunk for a whole 8x8 set.
// Tile chunks carry no length prefix; a sparse tile gets the offset -1.
#include <string>

#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "output/finish.h"
#include "store/xms.h"

namespace tilmak {

namespace {

const char* const kinds[8] = {"", "", "TILE8", "TILE8M", "TILE16", "TILE16M", "TILE32", "TILE32M"};

// A masked tile stored without its mask (bit mode) has the unmasked size.
bool StoredUnmasked(int k, int i) {
    if (!bit) return false;
    const std::vector<uint8_t>* bits = k == 3 ? (cmpt8 ? &T8bit : nullptr) : k == 5 ? &T16bit : k == 7 ? &T32bit : nullptr;
    if (!bits || size_t(i / 8) >= bits->size()) return false;
    return ((*bits)[i / 8] & (0x80 >> (i % 8))) != 0;
}

const int8_t* SparseRow(int k) {
    if (size_t(totalobjects) * k + Data[k].num > Sparse.size()) {
        errout(std::string("More ") + kinds[k] + "s than the SPARSE table holds!");
    }
    return reinterpret_cast<const int8_t*>(Sparse.data()) + size_t(totalobjects) * k;
}

void PerTileSection(int k, bool cacheable, bool markerFirst) {
    uint16_t num = Data[k].num;
    if (num == 0) {
        NextCountLine();
        return;
    }
    const int8_t* sparse = SparseRow(k);
    int32_t clen = 0;
    uint32_t spcount = 0;
    constlen = constcomp = 0;
    if (markerFirst) {
        SectionMarker();
        SectionText(30, "Compressing...");
    } else {
        SectionText(30, "Compressing...");
        SectionMarker();
    }
    if (cacheable) SectionCache(k, num, false);
    uint16_t size = Data[k].graphlen[gmode];
    for (int i = 0; i < num; i++) {
        SectionCounter(i);
        int32_t& entry = fileoffs[uint16_t(Data[k].offset + i)];
        if (sparse[i]) {
            entry = -1;
            spcount++;
        } else {
            int32_t s = StoredUnmasked(k, i) ? Data[k - 1].graphlen[gmode] : size;
            constlen += s;
            oldlen += s;
            entry = currentlen;
            FetchItem(k, clen, s);
            constcomp += int32_t(WriteChunk(lbmscreen.data(), s, false, kinds[k]));
            clen += s;
        }
        EscTest();
    }
    allsparse = uint16_t(allsparse + spcount);
    if (cacheable) SectionUncache();
    SectionTotals();
    NextCountLine();
}

void WholeSet(int k) {
    uint16_t num = Data[k].num;
    if (num == 0) {
        NextCountLine();
        return;
    }
    const int8_t* sparse = SparseRow(k);
    SectionMarker();
    SectionText(30, "Compressing...");
    uint16_t numsparse = 0;
    for (int i = 0; i < num; i++) numsparse = uint16_t(numsparse + sparse[i]);
    uint16_t size = Data[k].graphlen[gmode];
    // The set's length is kept in 16 bits and the set is read whole into
    // the work buffer.
    int64_t whole = int64_t(size) * num - int64_t(size) * numsparse;
    if (whole > 0xFFFF) {
        errout(std::string("The ") + kinds[k] + " set is " + std::to_string(whole) +
               " bytes, too big for one chunk (65535 at most)! Use -T8.");
    }
    if (whole > compbufmax) {
        errout(std::string("The ") + kinds[k] + " set is too big for the allocated buffer (compression)! Use -T8.");
    }
    uint16_t length = uint16_t(size * num - size * numsparse);
    oldlen += length;
    constlen = length;
    fileoffs[uint16_t(Data[k].offset)] = currentlen;
    FetchItem(k, 0, length);
    constcomp = int32_t(WriteChunk(lbmscreen.data(), length, false, kinds[k]));
    SectionTotals();
    NextCountLine();
}

}  // namespace

void Compress8() {
    if (cmpt8) {
        PerTileSection(2, false, true);
        PerTileSection(3, false, true);
    } else {
        WholeSet(2);
        WholeSet(3);
    }
}

void Compress16() {
    PerTileSection(4, true, false);
    PerTileSection(5, true, false);
}

void Compress32() {
    PerTileSection(6, true, false);
    PerTileSection(7, true, false);
}

}  // namespace tilmak
