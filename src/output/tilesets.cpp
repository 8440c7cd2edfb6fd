// The tile sections: one chunk per tile, or one chunk for a whole 8x8 set.
// Tile chunks carry no length prefix; a sparse tile gets the offset -1.
#include <string>

#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "grab/grabbers.h"
#include "output/finish.h"
#include "store/xms.h"

namespace tilmak {

namespace {

// A masked tile stored without its mask (bit mode) has the unmasked size.
bool StoredUnmasked(datakind k, int i) {
    if (!bit) return false;
    const std::vector<uint8_t>* bits = BitArrayOf(k).bits;
    if (!bits || size_t(i / 8) >= bits->size()) return false;
    return ((*bits)[i / 8] & (0x80 >> (i % 8))) != 0;
}

const int8_t* SparseRow(datakind k) {
    if (size_t(totalobjects) * k + Data[k].num > Sparse.size()) {
        errout(std::string("More ") + datakinds[k].word + "s than the SPARSE table holds!");
    }
    return reinterpret_cast<const int8_t*>(Sparse.data()) + size_t(totalobjects) * k;
}

void PerTileSection(datakind k, bool cacheable, bool markerFirst) {
    const char* kind = datakinds[k].word;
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
    uint16_t size = datakinds[k].graphlen[gmode];
    auto stored = [&](int i) { return StoredUnmasked(k, i) ? datakinds[datakinds[k].plain].graphlen[gmode] : size; };
    // Tile i, from its job in the batch, or read and coded here when job is
    // nullptr (then a file that lost it stops the run).
    auto put = [&](int i, ChunkJob* job) {
        SectionCounter(i);
        int32_t& entry = fileoffs[uint16_t(Data[k].offset + i)];
        if (sparse[i]) {
            entry = -1;
            spcount++;
        } else {
            int32_t s = stored(i);
            constlen += s;
            oldlen += s;
            entry = currentlen;
            if (job) {
                constcomp += int32_t(PutChunk(*job, kind));
            } else {
                FetchItem(k, clen, s);
                constcomp += int32_t(WriteChunk(lbmscreen.data(), s, false, kind));
            }
            clen += s;
        }
        EscTest();
    };
    // A batch ends before a tile the file no longer has; that one goes
    // alone and stops the run where it always did. The next batch is
    // fetched before the last one is written, so its position runs ahead of
    // clen, except after a tile that went alone.
    int32_t at = 0;
    int gathered = 0;
    auto gather = [&](int j) {
        if (j != gathered) at = clen;
        for (; j < num && !BatchFull(); j++) {
            if (sparse[j]) {
                BatchSkip();
                continue;
            }
            int32_t s = stored(j);
            uint8_t* room = BatchRoom(s);
            if (!room || !ItemAt(k, at, s, room)) break;
            BatchAdd(room, s, false);
            at += s;
        }
        gathered = j;
        return j;
    };
    CodeSection(num, gather, put);
    allsparse = uint16_t(allsparse + spcount);
    if (cacheable) SectionUncache();
    SectionTotals();
    NextCountLine();
}

void WholeSet(datakind k) {
    const char* kind = datakinds[k].word;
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
    uint16_t size = datakinds[k].graphlen[gmode];
    // The set's length is kept in 16 bits and the set is read whole into
    // the work buffer.
    int64_t whole = int64_t(size) * num - int64_t(size) * numsparse;
    if (whole > 0xFFFF) {
        errout(std::string("The ") + kind + " set is " + std::to_string(whole) +
               " bytes, too big for one chunk (65535 at most)! Use -T8.");
    }
    if (whole > compbufmax) {
        errout(std::string("The ") + kind + " set is too big for the allocated buffer (compression)! Use -T8.");
    }
    uint16_t length = uint16_t(size * num - size * numsparse);
    oldlen += length;
    constlen = length;
    fileoffs[uint16_t(Data[k].offset)] = currentlen;
    FetchItem(k, 0, length);
    constcomp = int32_t(WriteChunk(lbmscreen.data(), length, false, kind));
    SectionTotals();
    NextCountLine();
}

}  // namespace

void Compress8() {
    if (cmpt8) {
        PerTileSection(TILE8DATA, false, true);
        PerTileSection(TILE8MDATA, false, true);
    } else {
        WholeSet(TILE8DATA);
        WholeSet(TILE8MDATA);
    }
}

void Compress16() {
    PerTileSection(TILE16DATA, true, false);
    PerTileSection(TILE16MDATA, true, false);
}

void Compress32() {
    PerTileSection(TILE32DATA, true, false);
    PerTileSection(TILE32MDATA, true, false);
}

}  // namespace tilmak
