#include "screen/readahead.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/dosname.h"
#include "platform/signals.h"
#include "pngfile/pngread.h"

namespace tilmak {
namespace {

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
    std::vector<DecodedScreen> done;   // the last LOAD's files, decoded
};
Reader reader;

// The file as LoadLBM would read it; false where LoadLBM would stop before
// decoding (or the read fails here), and then it reads it itself.
bool ReadWhole(const std::string& name, std::vector<uint8_t>* bytes) {
    if (name.empty() || !pc::FileExists(name)) return false;
    std::ifstream in(pc::HostPath(name), std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size <= 0 || uint64_t(size) > lbmmemmax) return false;
    bytes->resize(size_t(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes->data()), size);
    return in.gcount() == size;
}

void ReaderLoop() {
    std::unique_lock<std::mutex> hold(reader.lock);
    for (;;) {
        reader.changed.wait(hold, [] { return !reader.queue.empty() || reader.quit; });
        if (reader.quit) return;
        reader.busy = reader.queue.front();
        reader.queue.pop_front();
        reader.keep = true;
        const std::string name = reader.busy;
        hold.unlock();
        DecodedScreen d;
        bool read = false;
        try {
            std::vector<uint8_t> bytes;
            // PNG screens are read at their LOAD.
            if (ReadWhole(name, &bytes) && !pngfile::IsPng(bytes.data(), bytes.size())) {
                d = DecodeScreen(name, std::move(bytes));
                // Memory that is short now may not be at the LOAD.
                read = !d.memoryShort;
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
    {
        std::lock_guard<std::mutex> hold(reader.lock);
        Forget();
        for (const std::string& n : names) reader.queue.push_back(CompleteName(n));
    }
    reader.changed.notify_all();
}

bool TakeReadAhead(const std::string& name, const std::vector<uint8_t>& bytes, DecodedScreen* out) {
    if (!reader.thread.joinable()) return false;
    std::unique_lock<std::mutex> hold(reader.lock);
    auto& q = reader.queue;
    q.erase(std::remove(q.begin(), q.end(), name), q.end());
    // Not waited for: the thread may be kept from a core for longer than the
    // decode takes here.
    if (reader.busy == name) reader.keep = false;
    for (auto d = reader.done.begin(); d != reader.done.end(); ++d) {
        if (d->name != name || d->file != bytes) continue;
        *out = std::move(*d);
        reader.done.erase(d);
        return true;
    }
    return false;
}

void WaitForReadAhead() {
    if (!reader.thread.joinable()) return;
    std::unique_lock<std::mutex> hold(reader.lock);
    reader.changed.wait(hold, [] { return reader.queue.empty() && reader.busy.empty(); });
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
