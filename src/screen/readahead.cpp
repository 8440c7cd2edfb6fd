#include "screen/readahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/dosname.h"
#include "platform/signals.h"
#include "pngfile/pngread.h"

namespace tilmak {
namespace {

// A decode and what the file was when it was read.
struct Decoded {
    DecodedScreen screen;
    std::string host;        // the path read
    struct stat seen {};     // of the file read
    int64_t readAt = 0;      // CLOCK_REALTIME before the file was opened, in ns
};

int64_t Ns(const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// One reader thread for the run. The names wait in a queue; a LOAD that
// comes before its file has been decoded decodes it itself, and the
// thread's decode is dropped.
struct Reader {
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> queue;     // completed names not yet started on
    std::string busy;                  // the name being decoded, empty when none
    bool keep = true;                  // the decode under way is still wanted
    bool quit = false;
    std::vector<Decoded> done;        // the coming LOADs' files, decoded
};
Reader reader;

// The file as LoadLBM would read it; false where LoadLBM would stop before
// decoding, where it is a PNG, or where the read fails here: then the LOAD
// reads it itself.
bool ReadWhole(const std::string& name, Decoded* d, std::vector<uint8_t>* bytes) {
    if (name.empty()) return false;
    d->host = pc::HostPath(name);
    struct timespec now;
    // Taken before the file is looked at: a change after it gets a later ctime.
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    d->readAt = Ns(now);
    // Not blocking: a FIFO under a screen's name would hold the thread, and
    // the run's end that waits for it, for good; fstat then turns it away.
    const int fd = ::open(d->host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool whole = ::fstat(fd, &d->seen) == 0 && S_ISREG(d->seen.st_mode) && d->seen.st_size > 0 &&
                 uint64_t(d->seen.st_size) <= lbmmemmax;
    if (whole) {
        bytes->resize(size_t(d->seen.st_size));
        size_t got = 0;
        // The first bytes alone, then the rest: a PNG screen is read at its LOAD.
        const size_t head = std::min<size_t>(bytes->size(), 8);
        for (size_t upto : {head, bytes->size()}) {
            while (got < upto) {
                const ssize_t n = ::read(fd, bytes->data() + got, upto - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += size_t(n);
            }
            if (got < upto || pngfile::IsPng(bytes->data(), got)) break;
        }
        // A file that grew meanwhile is LoadLBM's to read.
        uint8_t more;
        whole = got == bytes->size() && !pngfile::IsPng(bytes->data(), got) && ::read(fd, &more, 1) == 0;
    }
    ::close(fd);
    return whole;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
           Ns(a.st_mtim) == Ns(b.st_mtim) && Ns(a.st_ctim) == Ns(b.st_ctim);
}

// The decodes waiting to be taken hold at most about this much, so that
// large screens are not read far ahead; one is always read.
constexpr size_t HELD = LBMMEMMAX;

// With the lock held: another file is to be read now.
bool ReadNext() {
    size_t held = 0;
    for (const Decoded& d : reader.done) held += d.screen.file.size() + d.screen.screen.size();
    return !reader.queue.empty() && held < HELD;
}

void ReaderLoop() {
    std::unique_lock<std::mutex> hold(reader.lock);
    for (;;) {
        reader.changed.wait(hold, [] { return ReadNext() || reader.quit; });
        if (reader.quit) return;
        reader.busy = reader.queue.front();
        reader.queue.pop_front();
        reader.keep = true;
        const std::string name = reader.busy;
        hold.unlock();
        Decoded d;
        bool read = false;
        try {
            std::vector<uint8_t> bytes;
            if (ReadWhole(name, &d, &bytes)) {
                d.screen = DecodeScreen(name, std::move(bytes));
                // Memory that is short now may not be at the LOAD.
                read = !d.screen.memoryShort;
            }
        } catch (const std::exception&) {
            // Out of memory here: the LOAD reads the file itself.
        }
        hold.lock();
        if (read && reader.keep) reader.done.push_back(std::move(d));
        reader.busy.clear();
        reader.changed.notify_all();
    }
}

// Drops the queue and what was decoded; the decode under way is dropped
// when it ends. With the lock held.
void Forget() {
    reader.queue.clear();
    reader.keep = false;
    reader.done.clear();
}

bool Listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The decode of name that take accepts, taken out of the done ones; the
// queued and the busy name are dropped either way. With the lock held.
template <class Take>
bool TakeDone(const std::string& name, DecodedScreen* out, Take take) {
    auto& q = reader.queue;
    q.erase(std::remove(q.begin(), q.end(), name), q.end());
    // Not waited for: the thread may be kept from a core for longer than the
    // decode takes here.
    if (reader.busy == name) reader.keep = false;
    for (auto d = reader.done.begin(); d != reader.done.end(); ++d) {
        if (d->screen.name != name || !take(*d)) continue;
        *out = std::move(d->screen);
        reader.done.erase(d);
        return true;
    }
    return false;
}

}  // namespace

void ReadAhead(std::vector<std::string> names) {
    if (!reader.thread.joinable()) {
        reader.quit = false;
        try {
            pc::StopSignalsBlocked mask;
            reader.thread = std::thread(ReaderLoop);
        } catch (const std::exception&) {
            return;   // no thread to be had: each LOAD reads its files itself
        }
    }
    for (std::string& n : names) n = CompleteName(n);
    bool wake;
    {
        std::lock_guard<std::mutex> hold(reader.lock);
        // What is still to come is kept; what is not is dropped.
        std::erase_if(reader.done, [&](const Decoded& d) { return !Listed(names, d.screen.name); });
        if (!reader.busy.empty() && !Listed(names, reader.busy)) reader.keep = false;
        reader.queue.clear();
        for (const std::string& n : names) {
            const bool have = n == reader.busy ||
                              std::any_of(reader.done.begin(), reader.done.end(),
                                          [&](const Decoded& d) { return d.screen.name == n; });
            if (!have && std::find(reader.queue.begin(), reader.queue.end(), n) == reader.queue.end())
                reader.queue.push_back(n);
        }
        // A thread at work finds the queue itself; an idle one is woken, at
        // the cost of a system call, once half of the files wait for it.
        wake = reader.busy.empty() && !reader.queue.empty() && 2 * reader.queue.size() >= names.size();
    }
    if (wake) reader.changed.notify_all();
}

bool TakeReadAhead(const std::string& name, const std::vector<uint8_t>& bytes, DecodedScreen* out) {
    if (!reader.thread.joinable()) return false;
    std::lock_guard<std::mutex> hold(reader.lock);
    return TakeDone(name, out, [&](const Decoded& d) { return d.screen.file == bytes; });
}

bool TakeUnchanged(const std::string& name, const std::string& host, DecodedScreen* out) {
    if (!reader.thread.joinable()) return false;
    struct stat now;
    if (::stat(host.c_str(), &now) != 0) return false;
    std::lock_guard<std::mutex> hold(reader.lock);
    return TakeDone(name, out, [&](const Decoded& d) {
        // The status change time, not the modification time: that one can
        // be set back (cp -p, tar), this one is the clock's at every change.
        return d.host == host && SameFile(d.seen, now) &&
               Ns(now.st_ctim) < d.readAt - 2 * TimeGranularity(now.st_ctim) - racySlack;
    });
}

int64_t TimeGranularity(const struct timespec& t) {
    if (t.tv_nsec == 0) return 1'000'000'000;
    int64_t g = 1;
    while (t.tv_nsec % (g * 10) == 0) g *= 10;
    return g;
}

void WaitForReadAhead() {
    if (!reader.thread.joinable()) return;
    std::unique_lock<std::mutex> hold(reader.lock);
    reader.changed.notify_all();   // a queue too short to wake the thread for
    reader.changed.wait(hold, [] { return !ReadNext() && reader.busy.empty(); });
}

void EndReadAhead() {
    if (!reader.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(reader.lock);
        Forget();
        reader.quit = true;
    }
    reader.changed.notify_all();
    reader.thread.join();
    reader.busy.clear();
}

}  // namespace tilmak
