// The chunks that are not tile sets: the tables and bit arrays that open the
// graphics file, fonts, pictures, sprites and the external data at its end.
#include <cstring>
#include <filesystem>
#include <string>

#include "core/littleendian.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "grab/items.h"
#include "grab/munge.h"
#include "grab/primitives.h"
#include "output/finish.h"
#include "platform/dosname.h"
#include "store/databuffer.h"
#include "store/xms.h"

namespace tilmak {

namespace {

// A position table must hold num + 1 entries.
void CheckTable(size_t entries, uint32_t num, const char* kind) {
    if (size_t(num) + 1 > entries) {
        errout(std::string("More ") + kind + "s than their position table holds!");
    }
}

// Bytes a bit array chunk has, in 16 bits: (counter + 7) / 8.
uint16_t BitBytes(uint16_t whichbit) { return uint16_t(uint16_t(whichbit + 7) / 8); }

void ItemTooBig(const char* kind) {
    errout(std::string(kind) + " is too big for the allocated buffer (compression)!");
}

// Puts picture or sprite i of kind k in the plane order of -X; false (or a
// stop, when stop) when its table gives more bytes than it has.
bool MungeItem(datakind k, int i, uint8_t* data, int32_t length, bool stop) {
    uint16_t w, h;
    if (k == PICDATA) w = PicTable[i].width, h = PicTable[i].height;
    else if (k == PICMDATA) w = PicmTable[i].width, h = PicmTable[i].height;
    else w = uint16_t(SpriteTable[i].width), h = uint16_t(SpriteTable[i].height);
    // Masked items are a mask block and a data block; both get the
    // plane order. Never reorder past the item's own bytes.
    uint64_t need = uint64_t(w) * h * (datakinds[k].masked ? 2 : 1);
    if (need > uint64_t(length)) {
        if (!stop) return false;
        errout(std::string(datakinds[k].word) + " is smaller than the size in its table; it can't be munged!");
    }
    if (!stop && w % 4) return false;   // the munging stops the run
    if (!datakinds[k].masked)
        VL_MungePic(data, w, h);
    else
        VL_MungeMaskedPic(data, w, h);
    return true;
}

// One FONT, FONTM, PIC, PICM or SPRITE section.
void ItemSection(datakind k, const int32_t* offs, size_t entries) {
    const char* kind = datakinds[k].word;
    uint16_t num = Data[k].num;
    if (num == 0) {
        NextCountLine();
        return;
    }
    bool font = k == FONTDATA || k == FONTMDATA;
    CheckTable(entries, num, kind);
    constlen = constcomp = 0;
    SectionText(30, "Compressing...");
    SectionMarker();
    if (!font) SectionCache(k, num, true);
    // Item i, from its job in the batch, or read and coded here when job is
    // nullptr (then it makes every stop its item can make).
    auto put = [&](int i, ChunkJob* job) {
        SectionCounter(i);
        int32_t length = offs[i + 1] - offs[i];
        // Fonts were never tested against the buffer; they are here, alike.
        if (length < 0 || length > compbufmax) ItemTooBig(kind);
        constlen += length;
        oldlen += length;
        fileoffs[uint16_t(Data[k].offset + i)] = currentlen;
        uint32_t coded;
        if (job) {
            coded = PutChunk(*job, kind);
        } else {
            FetchItem(k, offs[i], length);
            if (!font && munge) MungeItem(k, i, lbmscreen.data(), length, true);
            coded = WriteChunk(lbmscreen.data(), length, true, kind);
        }
        // Fonts count the coded bytes alone, the others with their prefix.
        constcomp += int32_t(font ? coded : coded + 4);
        if (k != SPRITEDATA) EscTest();
    };
    // A batch ends before an item that would stop the run; that one goes
    // alone, so its stop comes where it always did.
    auto gather = [&](int j) {
        for (; j < num; j++) {
            int32_t length = offs[j + 1] - offs[j];
            if (length < 0 || length > compbufmax) break;
            uint8_t* room = BatchRoom(length);
            if (!room || !ItemAt(k, offs[j], length, room)) break;
            if (!font && munge && !MungeItem(k, j, room, length, false)) break;
            BatchAdd(room, length, true);
        }
        return j;
    };
    CodeSection(num, gather, put);
    if (!font) SectionUncache();
    SectionTotals();
    NextCountLine();
}

}  // namespace

bool SpecialPresent(int which) {
    switch (which) {
    case 0: return Data[PICDATA].num > 0;
    case 1: return Data[PICMDATA].num > 0;
    case 2: return Data[SPRITEDATA].num > 0;
    case 3: return bit && T8whichbit > 0;
    case 4: return bit && T16whichbit > 0;
    case 5: return bit && T32whichbit > 0;
    default: return false;
    }
}

std::vector<uint8_t> SpecialBytes(int which) {
    std::vector<uint8_t> out;
    if (which <= 1) {
        const std::vector<PicStruct>& table = which == 0 ? PicTable : PicmTable;
        uint16_t num = Data[which == 0 ? PICDATA : PICMDATA].num;
        if (table.size() < num) errout("More PICs than the picture table holds!");
        out.resize(uint16_t(4 * num));
        for (size_t i = 0; i < out.size() / 4; i++) {
            Put16LE(&out[i * 4], table[i].width);
            Put16LE(&out[i * 4 + 2], table[i].height);
        }
    } else if (which == 2) {
        uint16_t num = Data[SPRITEDATA].num;
        if (num > MAXSPRITES) errout("More SPRITEs than the sprite table holds!");
        out.resize(uint16_t(18 * num));
        for (size_t i = 0; i < num; i++) {
            const SprStruct& s = SpriteTable[i];
            const int16_t f[9] = {s.width, s.height, s.orgx, s.orgy, s.xl, s.yl, s.xh, s.yh, s.shifts};
            for (int j = 0; j < 9; j++) Put16LE(&out[i * 18 + j * 2], uint16_t(f[j]));
        }
    } else {
        const std::vector<uint8_t>& bits = which == 3 ? T8bit : which == 4 ? T16bit : T32bit;
        uint16_t length = BitBytes(which == 3 ? T8whichbit : which == 4 ? T16whichbit : T32whichbit);
        if (bits.size() < length) errout("A tile bit array holds more bits than it has room for!");
        out.assign(bits.begin(), bits.begin() + length);
    }
    return out;
}

void CompressSpecial() {
    start = 0;
    for (int which = 0; which < NUMSPECIALS; which++) {
        if (!SpecialPresent(which)) continue;
        std::vector<uint8_t> bytes = SpecialBytes(which);
        fileoffs[start] = currentlen;
        WriteChunk(bytes.data(), int32_t(bytes.size()), true, specialchunks[which].symbol);
        start++;
    }
    FlushOut();
}

void CompressFonts() {
    ItemSection(FONTDATA, FontOffs, std::size(FontOffs));
    ItemSection(FONTMDATA, FontMOffs, std::size(FontMOffs));
}

void CompressPics() {
    ItemSection(PICDATA, PicOffs.data(), PicOffs.size());
    ItemSection(PICMDATA, PicMOffs.data(), PicMOffs.size());
}

void CompressSprites() { ItemSection(SPRITEDATA, SpriteOffs, std::size(SpriteOffs)); }

void CompressMisc() {
    if (NumMisc == 0) return;
    uint32_t lengths = 0, codes = 0;
    SectionText(30, "Compressing...");
    uint16_t first = uint16_t(ExternStart());
    if (MiscFNames.size() < size_t(NumMisc) * NAMELEN) errout("More EXTERNs than their name table holds!");
    for (int i = 0; i < NumMisc; i++) {
        SectionCounter(i);
        char name[NAMELEN];
        std::memcpy(name, NameEntry(MiscFNames, i), NAMELEN);
        name[NAMELEN - 1] = 0;
        fileoffs[uint16_t(first + i)] = currentlen;
        // A file gone since its EXTERN line must not become an empty chunk.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(pc::HostPath(name), ec)) {
            errout(std::string("The external file '") + name + "' cannot be found!");
        }
        int32_t length = filelen(name);
        lengths += uint32_t(length);
        if (length > compbufmax) {
            errout(std::string("The external file '") + name +
                   "' is too big for the allocated buffer (compression)!");
        }
        if (length > 0) LoadFile(name, lbmscreen.data(), 0, length);
        uint32_t coded = WriteChunk(lbmscreen.data(), length, true, "EXTERN");
        codes += coded + 4;
    }
    constlen = int32_t(lengths);
    constcomp = int32_t(codes);
    SectionTotals();
    fileoffs[uint16_t(first + NumMisc)] = currentlen;
}

}  // namespace tilmak
