// The END handler: checks, chunk numbering, the section protocol and the
// header, dictionary and information files.
#include "output/finish.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "core/console.h"
#include "core/littleendian.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "core/kinds.h"
#include "core/tmpfiles.h"
#include "huffman/huffman.h"
#include "output/headers.h"
#include "output/parallel.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/signals.h"
#include "platform/speaker.h"
#include "store/commit.h"
#include "store/databuffer.h"
#include "store/depfile.h"
#include "store/xms.h"

namespace tilmak {

namespace {

int16_t crow = 0;   // window row the current section reports on
std::string grout;       // grname as the package is staged: where its bytes go

// Graphics file bytes not yet written: they go at currentlen - pending.size().
constexpr size_t OUTBUFFER = 1 << 20;
std::vector<uint8_t> pending;

// The section writers' batches: items fetched into in, coded together into
// out, written in their order. Two of them: one is coded while the chunks
// of the other are written and the items of the next are fetched. What is
// held stays within the two: BATCHBYTES of items each (or one item of up to
// compbufmax bytes), BATCHJOBS chunks.
constexpr size_t BATCHBYTES = 1 << 20;
constexpr size_t BATCHJOBS = 8192;
struct Batch {
    std::vector<uint8_t> in;
    // Room for the longest codes, of which the coded chunks take a part:
    // not cleared, so the rest is never touched.
    std::unique_ptr<uint8_t[]> out;
    size_t outsize = 0;
    size_t used = 0;    // of in
    size_t bytes = 0;   // of the items, in in or in the cache
    std::vector<ChunkJob> jobs;
};
Batch batches[2];
Batch* filling = &batches[0];   // the batch BatchRoom and BatchAdd fill

void FreeBatches() {
    FinishChunks();
    for (Batch& b : batches) b = Batch{};
    filling = &batches[0];
}

// Chunks a kind takes: one per item, or one for a whole 8x8 tile set.
uint32_t KindChunks(datakind k) {
    if (datakinds[k].tile == 8 && !cmpt8) return Data[k].num ? 1 : 0;
    return Data[k].num;
}

// pattern with the adapter letter over its '?', then ext, cut to fit out.
void FileName(char* out, size_t size, const char* pattern, size_t cut) {
    std::string name = std::string(pattern) + ext;
    name[name.find('?')] = format;
    if (name.size() > cut) name.resize(cut);
    if (name.size() >= size) name.resize(size - 1);
    std::memcpy(out, name.c_str(), name.size() + 1);
}

// What the coder refuses, in the run's words. A code too long ends the run
// on its own, the screen as it is.
[[noreturn]] void HuffmanStop(const HuffError& e) {
    std::string message;
    switch (e.code) {
    case HuffError::NoCode:
        message = e.value < 0 ? std::string("Huffman error: a byte has no code!")
                              : "Huffman error: byte value " + std::to_string(e.value) + " has no code!";
        break;
    case HuffError::CodeTooLong:
        StopKeepingTmpFiles({"Error: Huffman bit string went over 32 bits!\n"}, StopScreen::AsItIs);
    case HuffError::LastNotANode: message = "Weirdo huffman error: last code wasn't a node!"; break;
    case HuffError::HeadNot254: message = "Weirdo huffman error: headnode wasn't 254!"; break;
    case HuffError::DictionaryCorrupt: message = "Huffman error: the dictionary is corrupt!"; break;
    }
    errout(message);
}

}  // namespace

int32_t ExternStart() {
    const datakind last = fileorder[NUMKINDS - 1];
    return Data[last].offset + Data[last].num;
}

void NextCountLine() {
    cprintf("\n\r");
    crow++;
}

void SectionText(int column, const char* text) {
    gotoxy(column, crow);
    cprintf("%s", text);
}

void AppendOut(const uint8_t* data, int32_t length) {
    if (pending.size() + size_t(length) > OUTBUFFER) FlushOut();
    if (size_t(length) >= OUTBUFFER) {
        SaveFile(grout.c_str(), data, length, currentlen);
    } else {
        if (pending.capacity() < OUTBUFFER) pending.reserve(OUTBUFFER);
        pending.insert(pending.end(), data, data + length);
    }
    currentlen += length;
}

void FlushOut() {
    if (pending.empty()) return;
    SaveFile(grout.c_str(), pending.data(), int32_t(pending.size()), currentlen - int32_t(pending.size()));
    pending.clear();
}

void SectionMarker() {
    static const uint8_t marker[4] = {'!', 'Z', 'K', '!'};
    AppendOut(marker, 4);
}

void SectionCounter(int i) { CounterXY(44, crow, i + 1); }

void SectionTotals() {
    // The section is in the file when its totals show.
    FlushOut();
    gotoxy(30, crow);
    cprintf("Compressed %lu to %lu.", (unsigned long)uint32_t(constlen), (unsigned long)uint32_t(constcomp));
    clreol();
}

void SectionCache(datakind k, int32_t nitems, bool prefix) {
    xmsok = 0;
    if (!xms) return;
    // The output block must take the section's largest coded output, which
    // for art that does not compress is more than its .TMP file.
    // What the grab counted for the kind gives the coded size, without a
    // pass over the file.
    const char* name = datakinds[k].tmpname;
    uint64_t bits = 0;
    for (int v = 0; v < 256; v++) bits += uint64_t(kindcounts[k][v]) * (huffbits[v] ? huffbits[v] : 24);
    uint64_t room = bits / 8 + uint64_t(nitems) * (prefix ? 5 : 1);
    if (room > 0x7FFF0000) return;   // no driver has that much; write directly
    FlushOut();
    const double t0 = ProfileNow();
    xmsok = CheckXMSamount(name, &xmsSource, &xmsDest, int32_t(room));
    ProfileAdd("XMS cache filled", ProfileNow() - t0);
    if (xmsok) {
        cprintf("       (XMS cache)");
        startlen = currentlen;
    }
}

void SectionUncache() {
    FlushOut();
    const double t0 = ProfileNow();
    FreeXMSbuffs(&xmsSource, &xmsDest);
    ProfileAdd("XMS cache freed", ProfileNow() - t0);
    xmsok = 0;
}

[[noreturn]] void Abort() {
    clrscr();
    errout("Aborted!");
}

void EscTest() {
    pc::Key key;
    if (pc::KeyWaiting(&key) && key.scan == 1) Abort();
}

bool ItemAt(datakind k, int32_t pos, int32_t length, uint8_t* dest) {
    if (length <= 0) return true;
    if (xmsok) {
        if (pos < 0 || int64_t(pos) + length > xmsSourceLength) return false;
        XMSmove(xmsSource, uintptr_t(pos), 0, reinterpret_cast<uintptr_t>(dest), length);
        return !xmsSourceShort;
    }
    // The file is read front to back, opened once for the section.
    const char* name = datakinds[k].tmpname;
    if (std::strcmp(ReaderFile(), name) != 0) OpenReader(name);
    return ReadAt(pos, length, dest);
}

void FetchItem(datakind k, int32_t pos, int32_t length) {
    // A .TMP file removed or cut short since the grab would make chunks of
    // whatever the work buffer held before.
    if (!ItemAt(k, pos, length, lbmscreen.data())) {
        errout(std::string("The temporary file '") + datakinds[k].tmpname +
               "' has lost the items grabbed into it!");
    }
}

uint32_t CodedBound(const uint8_t* data, uint32_t length) {
    uint64_t bits = 0;
    for (uint32_t i = 0; i < length; i++) {
        uint16_t b = huffbits[data[i]];
        bits += b ? b : 24;   // a byte without a code: the longest there is
    }
    return uint32_t(bits / 8 + 1);
}

uint32_t PutChunk(ChunkJob& job, const char* kind) {
    // Sections that do not look at the keyboard still heed a stop signal.
    if (pc::StopRequested()) Abort();
    uint32_t pre = job.prefix ? 4 : 0;
    // The coder clears up to 4 bytes past what it writes.
    if (pre + job.bound + 4 > databuffer.size()) {
        errout(std::string(kind) + " is too big for the output buffer (compression)!");
    }
    if (job.failed) HuffmanStop(job.error);
    if (job.prefix) Put32LE(job.out, job.length);
    int32_t w = int32_t(job.coded + pre);
    if (xmsok) {
        int32_t at = currentlen - startlen;
        if (int64_t(at) + ((w + 1) & ~1) > xmsDestRoom) {
            errout(std::string(kind) + " chunks don't fit their XMS cache block!");
        }
        // The block checks the move; the bytes go out as without it.
        XMSmove(0, reinterpret_cast<uintptr_t>(job.out), xmsDest, uintptr_t(at), w);
    }
    AppendOut(job.out, w);
    return job.coded;
}

uint32_t WriteChunk(const uint8_t* source, int32_t length, bool prefix, const char* kind) {
    ChunkJob job;
    job.source = source;
    job.length = uint32_t(length);
    job.prefix = prefix;
    job.out = databuffer.data();
    job.room = databuffer.size();
    CodeChunks(&job, 1, databuffer.size());
    return PutChunk(job, kind);
}

namespace {

void BatchBegin(Batch& b) {
    const size_t room = std::max(BATCHBYTES, size_t(compbufmax) + 2);
    if (b.in.size() < room) b.in.resize(room);
    b.used = b.bytes = 0;
    b.jobs.clear();
    filling = &b;
}

void BatchStart(Batch& b) {
    size_t room = 0;
    for (const ChunkJob& job : b.jobs) room += job.skip ? 0 : ChunkRoom(job.length);
    if (b.outsize < room) {
        b.out.reset(new uint8_t[room]);
        b.outsize = room;
    }
    room = 0;
    for (ChunkJob& job : b.jobs) {
        if (job.skip) continue;
        job.out = b.out.get() + room;
        job.room = ChunkRoom(job.length);
        room += job.room;
    }
    StartChunks(b.jobs.data(), b.jobs.size(), databuffer.size());
}

void BatchFinish() {
    const double t0 = ProfileNow();
    FinishChunks();
    ProfileAdd("coding (waited for)", ProfileNow() - t0);
}

// Coding still under way when a stop leaves the section ends first: it
// writes into the batches.
struct CodingGuard {
    ~CodingGuard() { FinishChunks(); }
};

}  // namespace

bool BatchFull() { return filling->jobs.size() >= BATCHJOBS; }

namespace {

bool BatchTakes(int32_t length) {
    const Batch& b = *filling;
    return !BatchFull() && (b.jobs.empty() || b.bytes + size_t(length) <= BATCHBYTES);
}

}  // namespace

uint8_t* BatchRoom(int32_t length) {
    // Moves from the cache round up to even lengths.
    const size_t need = (size_t(length) + 2) & ~size_t(1);
    Batch& b = *filling;
    if (!BatchTakes(length) || b.used + need > b.in.size()) return nullptr;
    uint8_t* room = b.in.data() + b.used;
    b.used += need;
    return room;
}

void BatchAdd(const uint8_t* source, int32_t length, bool prefix) {
    ChunkJob job;
    job.source = source;
    job.length = uint32_t(length);
    job.prefix = prefix;
    filling->jobs.push_back(job);
    filling->bytes += size_t(length);
}

void BatchSkip() {
    ChunkJob job;
    job.skip = true;
    filling->jobs.push_back(job);
}

void CodeSection(int num, const std::function<int(int)>& gather, const std::function<void(int, ChunkJob*)>& put) {
    CodingGuard guard;
    Batch* cur = &batches[0];
    Batch* next = &batches[1];
    for (int i = 0; i < num;) {
        BatchBegin(*cur);
        int j = gather(i);
        if (j == i) {
            // Nothing before it: the item goes alone, with its stops.
            put(i++, nullptr);
            continue;
        }
        BatchStart(*cur);
        for (;;) {
            // The next batch is fetched, and this one written, while the
            // helpers code.
            int k = j;
            if (j < num) {
                BatchBegin(*next);
                k = gather(j);
            }
            BatchFinish();
            if (k > j) BatchStart(*next);
            for (int n = i; n < j; n++) put(n, &cur->jobs[size_t(n - i)]);
            i = j;
            if (k == j) break;   // the section is done, or its next item goes alone
            std::swap(cur, next);
            j = k;
        }
        FinishChunks();
    }
}

void SetupFinish() {
    if (lumpactive) errout("You didn't ENDLUMP before ENDing your script!");

    std::vector<uint8_t>().swap(maskscreen);
    std::vector<uint8_t>().swap(lbmscreen);
    try {
        // Two bytes past the buffer take the even rounding of cache moves.
        lbmscreen.assign(size_t(compbufmax) + 2, 0);
    } catch (const std::bad_alloc&) {
        errout("Not enough memory to allocate the compression buffer!");
    }
    try {
        fileoffs.assign(size_t(totalobjects) + 1, 0);
    } catch (const std::bad_alloc&) {
        errout("Not enough memory to allocate massive FILEOFF array!");
    }

    if (!begin) errout("How can you END when you haven't even BEGUN?");
    if (std::strlen(ext) > size_t(MAXEXT)) {
        errout(std::string("The extension '") + ext + "' is too long! Output names take " +
               std::to_string(MAXEXT) + " characters at most.");
    }

    xms = InitXMS() == 0 ? 1 : 0;

    if (!noshow) {
        settext();
        DispStatusScreen();
    }

    clrscr();
    vtab = 1;   // clrscr leaves the cursor in the window's first row
    for (datakind k : fileorder) {
        const std::string plural = std::string(datakinds[k].word) + "s";
        cprintf("%-8s grabbed: %d\n\r", plural.c_str(), Data[k].num);
    }
    cprintf("MISC DATA import: %d", NumMisc);
    gotoxy(2, vtab);
    crow = vtab;

    FileName(grname, sizeof grname, "?GAGRAPH.", sizeof grname);
    grout = NewName(grname);
}

void CreateOffsets() {
    for (int which = 0; which < 6; which++) {
        if (!SpecialPresent(which)) continue;
        std::vector<uint8_t> bytes = SpecialBytes(which);
        CountBytes(bytes.data(), uint32_t(bytes.size()));
    }

    try {
        Huffmanize();
    } catch (const HuffError& e) {
        HuffmanStop(e);
    }

    start = 0;
    for (int which = 0; which < 6; which++) start += SpecialPresent(which);

    // Chunk numbers in file order; kept in 32 bits until the capacity test.
    uint32_t next = start;
    for (datakind k : fileorder) {
        Data[k].offset = int32_t(next);
        next += KindChunks(k);
    }
    uint32_t chunks = next + NumMisc;

    if (chunks > totalobjects) {
        clrscr();
        errout("ERROR! Not enough space allocated for OFFSETTABLE. Talk to Zelvane!\nYou need space for " +
               std::to_string(chunks) + " objects, pal.");
    }
    if (Do4offs && chunks > uint32_t(MAX4OFFS)) {
        clrscr();
        errout("ERROR! A 4-byte header holds at most " + std::to_string(MAX4OFFS) +
               " chunks, and you have " + std::to_string(chunks) + "!");
    }

    for (uint32_t i = 0; i <= totalobjects; i++) fileoffs[i] = 0;
}

void CompressData() {
    CompressFonts();
    CompressPics();
    CompressSprites();
    Compress8();
    Compress16();
    Compress32();
    fileoffs[uint16_t(ExternStart())] = currentlen;
}

void CreateGraphFiles() {
    char dest[13];
    FileName(dest, sizeof dest, "?GAHEAD.", 12);
    std::memcpy(headname, dest, sizeof dest);

    const std::string head = NewName(headname);
    const int fd = IsFolder(OutPath(headname)) ? -EISDIR : OpenNew(head);
    if (fd < 0) {
        errout(std::string("Couldn't create '") + headname + "!", OutPath(headname) + ": " + std::strerror(-fd));
    }
    ::close(fd);

    uint32_t chunks = uint32_t(start) + NumMisc;
    for (datakind k : fileorder) chunks += KindChunks(k);
    numall = uint16_t(chunks);

    // Offsets past 16 MB would keep only their low 24 bits and point into
    // the wrong chunks; an end entry of FFFFFFh would read as a sparse tile.
    if (!Do4offs && currentlen >= MAX3OFFS) {
        errout("The graphics file is " + std::to_string(currentlen) +
               " bytes: 3-byte offsets reach 16 MB. Use -4 for 4-byte offsets!");
    }
    const size_t width = Do4offs ? 4 : 3;
    std::vector<uint8_t> table;
    try {
        table.resize((size_t(numall) + 1) * width);
    } catch (const std::bad_alloc&) {
        errout(Do4offs ? "Not enough memory to create 4-byte OFFSETS!"
                       : "Not enough memory to create 3-byte OFFSETS!");
    }
    for (size_t n = 0; n <= numall; n++)
        PutLE(&table[n * width], uint32_t(fileoffs[n]), width);
    SaveFile(head.c_str(), table.data(), int32_t(table.size()), 0);

    char name[14];
    FileName(name, sizeof name, "?GADICT.", sizeof name);
    uint8_t dict[1024];
    for (int n = 0; n < 256; n++) {
        Put16LE(&dict[n * 4], nodearray[n].bit0);
        Put16LE(&dict[n * 4 + 2], nodearray[n].bit1);
    }
    SaveFile(NewName(name).c_str(), dict, 1024, 0);

    std::vector<uint8_t> info;
    try {
        info.assign(46, 0);
    } catch (const std::bad_alloc&) {
        errout("Not enough memory to create GFXINFO file!");
    }
    // InfoStruct: the kinds' counts and first chunk numbers where the kind
    // table places them, three fields always 0, then the external data.
    uint16_t fields[23] = {};
    for (int k = 0; k < NUMKINDS; k++) {
        if (datakinds[k].infonum >= 0) fields[datakinds[k].infonum] = Data[k].num;
        if (datakinds[k].infofirst >= 0) fields[datakinds[k].infofirst] = uint16_t(Data[k].offset);
    }
    fields[21] = NumMisc;
    fields[22] = uint16_t(ExternStart());
    for (int i = 0; i < 23; i++) Put16LE(&info[i * 2], fields[i]);
    FileName(name, sizeof name, "GFXINFO?.", sizeof name);
    SaveFile(NewName(name).c_str(), info.data(), 46, 0);
}

void UpdateWindow() {
    ConsoleStartup();
    window(1, 1, 80, 25);
    // The DOS program's int is 16 bits: these print as signed 16-bit values.
    int16_t chunks = int16_t(numall);
    int16_t sparse = int16_t(allsparse);
    int16_t sparseBytes = int16_t(uint16_t(allsparse * 4));
    gotoxy(60, 6);
    cprintf("%d", chunks);
    gotoxy(30, 21);
    cprintf("%lu", (unsigned long)uint32_t(oldlen));
    gotoxy(64, 21);
    cprintf("%lu", (unsigned long)uint32_t(currentlen));
    gotoxy(25, 22);
    cprintf("%d", sparse);
    gotoxy(59, 22);
    cprintf("%d", sparseBytes);
    // The fields are no lines of the message window: plain output gets
    // them with their labels.
    char line[80];
    std::snprintf(line, sizeof line, "Number of graphic chunks:%d", chunks);
    pc::PresentLine(line);
    std::snprintf(line, sizeof line, "Original Length of graphics:%lu", (unsigned long)uint32_t(oldlen));
    pc::PresentLine(line);
    std::snprintf(line, sizeof line, "Compressed length:%lu", (unsigned long)uint32_t(currentlen));
    pc::PresentLine(line);
    std::snprintf(line, sizeof line, "Number of SPARSE tiles:%d", sparse);
    pc::PresentLine(line);
    std::snprintf(line, sizeof line, "SPARSE bytes:%d", sparseBytes);
    pc::PresentLine(line);
    pc::PresentUpdate(false);
}

void FinishUp() {
    // Every block in its .TMP file and counted before they are read back.
    SettleAppend();
    EndWriterThread();
    CloseTmpAppends();
    // The new package is written under temporary names and takes the older
    // one's place only when it is whole: a run that stops on the way, by its
    // own stop or any other exception, leaves the older package as it was.
    ProfilePhase("grab");
    BeginPackage();
    try {
        SetupFinish();
        CreateOffsets();
        ProfilePhase("dictionary and chunk numbers");
        CompressSpecial();
        CompressData();
        CompressMisc();
        ProfilePhase("chunks");
        CreateGraphFiles();
        CreateHeaders();
        UpdateWindow();
        ProfilePhase("header, dictionary, information, .H and .EQU files");
        CloseReader();
        FreeBatches();
        std::vector<uint8_t>().swap(lbmscreen);
        std::vector<uint8_t>().swap(databuffer);
        if (!leavetmp) DeleteTmpFiles();
        ProfilePhase(".TMP removal");
        CreateOBJs();
        // A stop signal from here on waits for the renames, and then no
        // longer stops anything: the package is complete.
        pc::HoldStopSignals(true);
        if (pc::StopRequested()) Abort();
        CommitPackage(headname);
        pc::HoldStopSignals(false);
        WriteDepfile();
    } catch (const ProgramExit&) {
        pc::HoldStopSignals(false);
        DiscardPackage();
        UnlockFolder();
        throw;
    } catch (...) {
        pc::HoldStopSignals(false);
        DiscardPackage();
        DeleteTmpFiles();
        UnlockFolder();
        throw;
    }
    UnlockFolder();
    ProfilePhase("object modules and commit");
    ProfileReport();
    gotoxy(1, 23);
    pc::FlushTypeAhead();
    pc::SpeakerOff();
    ExitProgram(0);
}

void ResetOutput() {
    currentlen = oldlen = constlen = constcomp = 0;
    std::vector<int32_t>().swap(fileoffs);
    start = numall = allsparse = 0;
    std::memset(grname, 0, sizeof grname);
    std::memset(headname, 0, sizeof headname);
    vtab = 0;
    crow = 0;
    grout.clear();
    std::vector<uint8_t>().swap(pending);
    FreeBatches();
    StopCodingThreads();
}

}  // namespace tilmak
