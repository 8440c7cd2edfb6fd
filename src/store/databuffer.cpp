// The grab buffer, the temporary files and the block read and write routines
// every part of the program uses.
#include "store/databuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/kinds.h"
#include "core/location.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "core/tmpfiles.h"
#include "huffman/huffman.h"
#include "platform/dosname.h"
#include "platform/lookout.h"
#include "platform/presenter.h"
#include "platform/signals.h"
#include "store/commit.h"

namespace tilmak {

namespace {

constexpr int32_t PIECE = 32768;

// The file routines fail by throwing, so that the writer thread can carry a
// failure back; on the main thread it becomes the stop at once.
struct FileFault {
    std::string message;
};

[[noreturn]] void FileError(const char* what, const std::string& name, int err) {
    throw FileFault{std::string("Couldn't ") + what + " '" + ShownName(name) + "': " + std::strerror(err) + "!"};
}

template <class F>
auto Stopping(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const FileFault& fault) {
        errout(fault.message);
    }
}

bool IsTmpName(const char* name) {
    for (const KindStruct& k : datakinds) {
        if (std::strcmp(k.tmpname, name) == 0) return true;
    }
    return false;
}

// Files the script named are DOS names; our own temporary files are not.
std::string ReadPath(const char* name) { return IsTmpName(name) ? std::string(name) : pc::HostPath(name); }

bool Missing(int err) { return err == ENOENT || err == ENOTDIR; }

// Opens a file to read; -1 when it does not exist, a fatal stop for any other
// failure. Folders are refused here, as DOS could not open them.
int OpenToRead(const std::string& path, const char* name) {
    int fd;
    // Never waits for a FIFO's writer: only a regular file is read.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (Missing(errno)) return -1;
        FileError("open", name, errno);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        FileError("open", name, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) FileError("open", name, EISDIR);
        throw FileFault{std::string("Couldn't open '") + ShownName(name) + "': it is no regular file!"};
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int32_t LengthOf(int fd, const char* name) {
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        int err = errno;
        ::close(fd);
        FileError("seek in", name, err);
    }
    if (end > INT32_MAX) {
        ::close(fd);
        FileError("read", name, EFBIG);
    }
    return static_cast<int32_t>(end);
}

int32_t Length(const std::string& path, const char* name) {
    int fd = OpenToRead(path, name);
    if (fd < 0) return 0;
    int32_t len = LengthOf(fd, name);
    ::close(fd);
    return len;
}

// Free bytes of the file system that will hold the file (or holds fd, when
// one is open); -1 when unknown (then opening the file reports what is wrong).
int64_t FreeSpace(const char* filename, int fd = -1) {
    if (testfreespace >= 0) return testfreespace;
    struct statvfs fs;
    if (fd >= 0) {
        if (::fstatvfs(fd, &fs) != 0) return -1;
    } else {
        std::string dir = filename;
        size_t slash = dir.find_last_of('/');
        dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
        if (::statvfs(dir.c_str(), &fs) != 0) return -1;
    }
    const uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    if (unit != 0 && fs.f_bavail > static_cast<uint64_t>(INT64_MAX) / unit) return INT64_MAX;
    return static_cast<int64_t>(fs.f_bavail * unit);
}

void CloseChecked(int fd, const char* name) {
    if (::close(fd) != 0 && errno != EINTR) FileError("close", name, errno);
}

void CheckFill() {
    if (offset < 0 || static_cast<size_t>(offset) > databuffer.size()) BufferTooSmall();
}

void CheckRoom(const char* filename, int32_t size, int fd = -1) {
    const int64_t space = FreeSpace(filename, fd);
    if (space >= 0 && space < size) throw FileFault{"Not enough disk space!"};
    if (size < 0) FileError("write", filename, EINVAL);
}

void SeekTo(int fd, const char* filename, int32_t fileoffset) {
    if (::lseek(fd, fileoffset, SEEK_SET) < 0) {
        int err = errno;
        ::close(fd);
        FileError("seek in", filename, err);
    }
}

// A file this run made, opened again to write on: still a file of its own.
int OpenExisting(const char* filename) {
    int fd;
    do fd = ::open(filename, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -EINVAL;
    }
    return fd;
}

// Opened to write at fileoffset; at 0 the file is created anew (OpenNew).
// Never through a link.
int OpenToWrite(const char* filename, int32_t fileoffset) {
    int fd = fileoffset != 0 ? OpenExisting(filename) : OpenNew(filename);
    if (fd < 0) FileError(fileoffset != 0 ? "open" : "create", filename, -fd);
    if (fileoffset != 0) SeekTo(fd, filename, fileoffset);
    return fd;
}

// A failed write closes fd.
void WriteAll(int fd, const char* filename, const uint8_t* buffer, int32_t size) {
    int32_t left = size;
    while (left > 0) {
        const int32_t piece = left < PIECE ? left : PIECE;
        int32_t done = 0;
        while (done < piece) {
            ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(piece - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                int err = n < 0 ? errno : ENOSPC;
                ::close(fd);
                FileError("write", filename, err);
            }
            done += static_cast<int32_t>(n);
        }
        buffer += piece;
        left -= piece;
    }
}

void WriteBlock(const char* filename, const uint8_t* buffer, int32_t size, int32_t fileoffset) {
    CheckRoom(filename, size);
    const int fd = OpenToWrite(filename, fileoffset);
    WriteAll(fd, filename, buffer, size);
#ifdef SYNC_FILE_RANGE_WRITE
    // A package file is synced before its rename: its bytes start on their
    // way to the disk now, while the rest of the package is made.
    if (syncWrites && ShownName(filename) != filename)
        (void)::sync_file_range(fd, fileoffset, size, SYNC_FILE_RANGE_WRITE);
#endif
    CloseChecked(fd, filename);
}

// Up to size bytes from fd's position; fewer at the end of the file. A failed
// read closes fd.
void ReadInto(int fd, const char* filename, uint8_t* buffer, int32_t size) {
    int32_t left = size;
    while (left > 0) {
        const int32_t piece = left < PIECE ? left : PIECE;
        int32_t done = 0;
        while (done < piece) {
            ssize_t n = ::read(fd, buffer + done, static_cast<size_t>(piece - done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                int err = errno;
                ::close(fd);
                FileError("read", filename, err);
            }
            if (n == 0) break;
            done += static_cast<int32_t>(n);
        }
        if (done < piece) break;
        buffer += piece;
        left -= piece;
    }
}

int32_t ReadBlock(const char* filename, uint8_t* buffer, int32_t fileoffset, int32_t size) {
    const int fd = OpenToRead(ReadPath(filename), filename);
    if (fd < 0) return 0;
    const int32_t length = LengthOf(fd, filename);
    if (size < 0) {
        ::close(fd);
        FileError("read", filename, EINVAL);
    }
    SeekTo(fd, filename, fileoffset);
    // Past the end of the file the read just stops; the buffer beyond stays.
    ReadInto(fd, filename, buffer, size != 0 ? size : length);
    ::close(fd);
    return length;
}

// Each kind's .TMP file stays open for its appends, -1 when it is not: an
// append is then a write, not two opens and closes. Only the thread that
// appends to a kind touches its entry.
int appendfd[NUMKINDS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
static_assert(NUMKINDS == 11);

int TmpKind(const char* name) {
    for (int k = 0; k < NUMKINDS; k++) {
        if (std::strcmp(datakinds[k].tmpname, name) == 0) return k;
    }
    return -1;
}

// checked: a close that fails is reported. A write the system took can
// still be lost there (a full or gone network file system), and the
// appends used to report it at once.
void CloseAppendFiles(bool checked) {
    int failed = -1, err = 0;
    for (int k = 0; k < NUMKINDS; k++) {
        const int fd = appendfd[k];
        appendfd[k] = -1;
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR && failed < 0) {
            failed = k;
            err = errno;
        }
    }
    if (checked && failed >= 0) FileError("close", datakinds[failed].tmpname, err);
}

// Appends the block to the file; a missing or empty file is created anew.
void AppendBlock(const std::string& file, const uint8_t* buffer, int32_t size) {
    const char* name = file.c_str();
    const int k = TmpKind(name);
    if (k < 0) {
        WriteBlock(name, buffer, size, Length(file, name));
        return;
    }
    int& kept = appendfd[k];
    struct stat st;
    // Its length is read from the file each time, as by name; once its
    // name is gone the file is created anew.
    if (kept >= 0 && (::fstat(kept, &st) != 0 || st.st_nlink == 0)) {
        ::close(kept);
        kept = -1;
    }
    if (kept < 0) {
        // A link under the name is no file of the run's own: replaced.
        struct stat own;
        const bool ours = ::lstat(name, &own) != 0 || !S_ISLNK(own.st_mode);
        const int32_t at = ours ? Length(file, name) : 0;
        CheckRoom(name, size);
        const int fd = OpenToWrite(name, at);
        WriteAll(fd, name, buffer, size);
        kept = fd;
        // Files about to be removed: what a close says of them no longer matters.
        beforeTmpRemoval = [] { CloseTmpAppends(false); };
        return;
    }
    if (st.st_size > INT32_MAX) {
        ::close(kept);
        kept = -1;
        FileError("read", name, EFBIG);
    }
    CheckRoom(name, size, kept);
    const int fd = kept;
    kept = -1;   // closed by a failure below
    SeekTo(fd, name, static_cast<int32_t>(st.st_size));
    WriteAll(fd, name, buffer, size);
    kept = fd;
}

// The writer thread: one block handed over at a time, counted and appended
// while the main thread grabs on; its outcome is settled before anything
// more is shown, so a failure stops the run where it always did.
struct Writer {
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    bool handed = false;    // a block waits for the thread
    bool done = false;      // the thread has finished the block
    bool quit = false;
    // Set with handed or quit: what the thread looks at before it sleeps.
    std::atomic<bool> news{false};
    std::vector<uint8_t> block;   // the spare buffer
    int32_t size = 0;
    datakind kind = FONTDATA;
    std::string file;
    bool append = true;     // appended here too, not only counted
    std::string fault;      // the stop the append came to, if any
    // Main thread only: the block's outcome is not yet known, and the place
    // of its flush, where a failure stops the run.
    bool open = false;
    ScriptPlace at;
};
Writer writer;
bool writerOn = false;

// The block counted and appended; the stop it comes to, if any.
std::string DoBlock() {
    CountForKind(writer.kind, writer.block.data(), static_cast<uint32_t>(writer.size));
    if (!writer.append) return {};
    try {
        AppendBlock(writer.file, writer.block.data(), writer.size);
    } catch (const FileFault& f) {
        return f.message;
    }
    return {};
}

// Before anything is shown: the append in hand settled. A block that is
// only being counted can fail nothing, and waits for the next flush.
void SettleBeforeShowing() {
    if (writer.open && writer.append) SettleAppend();
}

// The next block comes soon after the last one in a grab.
void WriterLoop() {
    std::unique_lock<std::mutex> hold(writer.lock);
    for (;;) {
        if (!writer.handed && !writer.quit) {
            hold.unlock();
            pc::LookOut(writer.news);
            hold.lock();
        }
        writer.changed.wait(hold, [] { return writer.handed || writer.quit; });
        writer.news.store(false, std::memory_order_relaxed);
        if (!writer.handed) return;
        writer.handed = false;
        hold.unlock();
        std::string fault;
        try {
            fault = DoBlock();
        } catch (const std::exception& e) {
            fault = e.what();
        }
        hold.lock();
        writer.fault = std::move(fault);
        writer.done = true;
        writer.changed.notify_all();
    }
}

// The outcome of the block handed over last, waited for; the fault, if any.
// A block the thread has not started on yet is done here at once: on a
// machine whose cores are busy the thread may get none for a while.
std::string WaitForBlock() {
    if (!writer.open) return {};
    writer.open = false;
    std::unique_lock<std::mutex> hold(writer.lock);
    if (writer.handed) {
        writer.handed = false;
        hold.unlock();
        return DoBlock();
    }
    writer.changed.wait(hold, [] { return writer.done; });
    return std::move(writer.fault);
}

// Counts [0, offset) of the grab buffer for kind k and appends it to
// name.TMP. With a writer thread the block is counted there; appended there
// too from inside a grab only: anywhere else something is shown at once,
// and the append would be waited for there, so the main thread appends it
// itself and only the count goes on beside it.
void CountAndAppend(datakind k, const char* name, bool inGrab) {
    const std::string file = std::string(name) + ".TMP";
    SettleAppend();
    if (!writerOn) {
        CountForKind(k, databuffer.data(), static_cast<uint32_t>(offset));
        Stopping([&] { AppendBlock(file, databuffer.data(), offset); });
        offset = 0;
        return;
    }
    // Copied, not swapped: the grab buffer keeps what lies behind its fill
    // level exactly as it would without the thread.
    if (writer.block.size() < databuffer.size()) writer.block.resize(databuffer.size());
    std::memcpy(writer.block.data(), databuffer.data(), static_cast<size_t>(offset));
    writer.at = place;
    writer.open = true;
    {
        std::lock_guard<std::mutex> hold(writer.lock);
        writer.size = offset;
        writer.kind = k;
        writer.file = file;
        writer.append = inGrab;
        writer.done = false;
        writer.handed = true;
        writer.news.store(true, std::memory_order_release);
    }
    writer.changed.notify_all();
    if (!inGrab) Stopping([&] { AppendBlock(file, databuffer.data(), offset); });
    offset = 0;
}

void Flush(bool inGrab) {
    if (offset == 0) return;
    CheckFill();
    // Fonts are written by their grabber alone.
    if (type < TILE8TYPE || type > SPRITETYPE) errout("Tried to FLUSHDATA for a type not supported!");
    CountAndAppend(newtype[type], typelist[type], inGrab);
}

}  // namespace

void BufferTooSmall() {
    StopKeepingTmpFiles({std::string("ERROR!: The ") + format + "GA data buffer is too small!\n",
                         "Contact Zelvane for a full refund!\n"});
}

void CheckBuffer() {
    if (offset > bufmax) BufferTooSmall();
    // A fifth of the buffer stays free for the next item.
    if (offset > (bufmax / 5) * 4) Flush(true);
}

void FlushData() { Flush(false); }

void CountAndAddData(datakind k, const char* name) {
    CheckFill();
    CountAndAppend(k, name, false);
}

void CountForKind(datakind k, const uint8_t* data, uint32_t length) {
    uint32_t before[256];
    std::memcpy(before, counts, sizeof before);
    CountBytes(data, length);
    for (int v = 0; v < 256; v++) kindcounts[k][v] += counts[v] - before[v];
}

void AddDataToFile(const char* name) {
    CheckFill();
    const std::string file = std::string(name) + ".TMP";
    Stopping([&] { AppendBlock(file, databuffer.data(), offset); });
    offset = 0;
}

void UseWriterThread(bool on) {
    if (on == writerOn) return;
    if (!on) {
        EndWriterThread();
        return;
    }
    writer.quit = false;
    writer.news.store(false);
    try {
        pc::StopSignalsBlocked mask;
        writer.thread = std::thread(WriterLoop);
    } catch (const std::exception&) {
        return;   // no thread to be had: the main thread appends
    }
    writerOn = true;
    pc::beforeShowing = SettleBeforeShowing;
}

void SettleAppend() {
    if (!writer.open) return;
    std::string fault = WaitForBlock();
    if (fault.empty()) return;
    place = writer.at;
    errout(fault);
}

void CloseTmpAppends(bool checked) {
    // An append in hand ends first; what it came to stays for SettleAppend.
    if (writer.open && writer.append) {
        std::string fault = WaitForBlock();
        if (!fault.empty()) {
            std::lock_guard<std::mutex> hold(writer.lock);
            writer.fault = std::move(fault);
            writer.done = true;
            writer.open = true;
        }
    }
    Stopping([checked] { CloseAppendFiles(checked); });
}

void EndWriterThread() {
    if (!writerOn) return;
    WaitForBlock();
    {
        std::lock_guard<std::mutex> hold(writer.lock);
        writer.quit = true;
        writer.news.store(true, std::memory_order_release);
    }
    writer.changed.notify_all();
    writer.thread.join();
    writerOn = false;
    if (pc::beforeShowing == SettleBeforeShowing) pc::beforeShowing = nullptr;
    std::vector<uint8_t>().swap(writer.block);
}

int WriteFully(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += size_t(n);
    }
    return 0;
}

int OpenNew(const std::string& name) {
    const char* file = name.c_str();
    struct stat st;
    int fd;
    if (::lstat(file, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return -EISDIR;
        // A device or a FIFO is written in place: never removed.
        do fd = ::open(file, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) return -errno;
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (::unlink(file) != 0 && errno != ENOENT) return -errno;
    do fd = ::open(file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == EEXIST && IsFolder(name) ? -EISDIR : -errno;
    return fd;
}

void SaveFile(const char* filename, const uint8_t* buffer, int32_t size, int32_t fileoffset) {
    Stopping([&] { WriteBlock(filename, buffer, size, fileoffset); });
}

int32_t LoadFile(const char* filename, uint8_t* buffer, int32_t fileoffset, int32_t size) {
    return Stopping([&] { return ReadBlock(filename, buffer, fileoffset, size); });
}

int32_t filelen(const char* filename) {
    return Stopping([&] { return Length(ReadPath(filename), filename); });
}

int32_t LoadWholeFile(const char* filename, const std::function<uint8_t*(int32_t length)>& room) {
    return Stopping([&] {
        const int fd = OpenToRead(ReadPath(filename), filename);
        const int32_t length = fd < 0 ? 0 : LengthOf(fd, filename);
        // Closed here too when room stops the run.
        struct Closing {
            int fd;
            ~Closing() {
                if (fd >= 0) ::close(fd);
            }
        } closing{fd};
        uint8_t* dest = room(length);
        if (fd < 0) return length;
        closing.fd = -1;   // a failure below closes it
        SeekTo(fd, filename, 0);
        ReadInto(fd, filename, dest, length);
        ::close(fd);
        return length;
    });
}


namespace {

// Reads at least this long skip the window.
constexpr int32_t DIRECT = 32768;
constexpr int32_t WINDOW = 1 << 20;

struct Reader {
    int fd = -1;
    std::string name;
    int32_t length = 0;
    std::vector<uint8_t> window;
    int32_t from = 0, have = 0;   // the window holds [from, from + have)
} reader;

// Up to size bytes at pos; fewer only at the end of the file.
int32_t ReadSpan(int32_t pos, uint8_t* dest, int32_t size) {
    int32_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(reader.fd, dest + done, size_t(size - done), off_t(pos) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FileError("read", reader.name, errno);
        if (n == 0) break;
        done += int32_t(n);
    }
    return done;
}

bool WindowRead(int32_t pos, int32_t length, uint8_t* dest) {
    if (length <= 0) return true;
    if (pos < 0 || int64_t(pos) + length > reader.length) return false;
    if (pos >= reader.from && int64_t(pos) + length <= int64_t(reader.from) + reader.have) {
        std::memcpy(dest, reader.window.data() + (pos - reader.from), size_t(length));
        return true;
    }
    if (length >= DIRECT) return ReadSpan(pos, dest, length) == length;
    if (reader.window.empty()) reader.window.resize(WINDOW);
    reader.from = pos;
    reader.have = ReadSpan(pos, reader.window.data(), WINDOW);
    if (reader.have < length) return false;
    std::memcpy(dest, reader.window.data(), size_t(length));
    return true;
}

}  // namespace

int32_t OpenReader(const char* filename) {
    CloseReader();
    reader.name = filename;
    return Stopping([&] {
        reader.fd = OpenToRead(ReadPath(filename), filename);
        reader.length = reader.fd < 0 ? 0 : LengthOf(reader.fd, filename);
        return reader.length;
    });
}

bool ReadAt(int32_t pos, int32_t length, uint8_t* dest) {
    return Stopping([&] { return WindowRead(pos, length, dest); });
}

void CloseReader() {
    if (reader.fd >= 0) ::close(reader.fd);
    reader.fd = -1;
    reader.name.clear();
    reader.length = reader.from = reader.have = 0;
}

const char* ReaderFile() { return reader.name.c_str(); }

void ResetStore() {
    EndWriterThread();
    ResetCommit();
    CloseReader();
    CloseAppendFiles(false);
    std::vector<uint8_t>().swap(reader.window);
    offset = 0;
    databuffer.clear();
    std::memset(kindcounts, 0, sizeof kindcounts);
    testfreespace = -1;
}

}  // namespace tilmak
