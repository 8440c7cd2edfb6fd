#include "output/parallel.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "output/finish.h"

namespace tilmak {

namespace {

// Helper threads that wait for a round of work and run it next to the main
// thread; a round ends when every helper has come back from it.
class Pool {
public:
    ~Pool() {
        Stop();
        delete threads_;
    }

    void Run(int helpers, const std::function<void()>& work) {
        if (pid_ != ::getpid()) Forget();   // a forked child has none of them
        if (int(threads_->size()) != helpers) {
            Stop();
            // A new helper waits for the round after the one that is over.
            const uint64_t seen = round_;
            for (int i = 0; i < helpers; i++) threads_->emplace_back([this, seen] { Loop(seen); });
            pid_ = ::getpid();
        }
        std::unique_lock<std::mutex> lock(m_);
        work_ = &work;
        pending_ = threads_->size();
        round_++;
        wake_.notify_all();
        lock.unlock();
        work();
        lock.lock();
        done_.wait(lock, [this] { return pending_ == 0; });
        work_ = nullptr;
    }

    void Stop() {
        if (pid_ != ::getpid()) return Forget();
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : *threads_) t.join();
        threads_->clear();
        quit_ = false;
    }

private:
    void Loop(uint64_t seen) {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || round_ != seen; });
            if (quit_) return;
            seen = round_;
            const std::function<void()>* work = work_;
            lock.unlock();
            (*work)();
            lock.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    // The threads of the parent process cannot be joined here.
    void Forget() {
        threads_ = new std::vector<std::thread>();
        pid_ = ::getpid();
    }

    std::vector<std::thread>* threads_ = new std::vector<std::thread>();
    pid_t pid_ = ::getpid();
    std::mutex m_;
    std::condition_variable wake_, done_;
    const std::function<void()>* work_ = nullptr;
    size_t pending_ = 0;
    uint64_t round_ = 0;
    bool quit_ = false;
};

Pool pool;

void CodeOne(ChunkJob& job, uint64_t limit) {
    if (job.skip) return;
    const uint32_t pre = job.prefix ? 4 : 0;
    // Codes are 24 bits at most: three bytes for each byte is the quick bound.
    job.bound = uint64_t(job.length) * 3 + 1;
    if (pre + job.bound + 4 > limit) job.bound = CodedBound(job.source, job.length);
    if (pre + job.bound + 4 > limit) return;
    try {
        job.coded = HuffCompressHuge(job.source, job.length, job.out + pre);
    } catch (const HuffError& e) {
        job.failed = true;
        job.error = e;
    }
}

}  // namespace

void CodeChunks(ChunkJob* jobs, size_t count, uint64_t limit) {
    const int threads = RunThreads();
    if (threads <= 1 || count < 16) {
        for (size_t i = 0; i < count; i++) CodeOne(jobs[i], limit);
        return;
    }
    // Jobs are taken a few at a time: tiles are coded faster than a shared
    // counter is passed between cores.
    const size_t step = std::max<size_t>(1, count / (size_t(threads) * 16));
    std::atomic<size_t> next{0};
    const std::function<void()> work = [&] {
        for (;;) {
            const size_t from = next.fetch_add(step, std::memory_order_relaxed);
            if (from >= count) return;
            const size_t to = std::min(count, from + step);
            for (size_t i = from; i < to; i++) CodeOne(jobs[i], limit);
        }
    };
    pool.Run(threads - 1, work);
}

void StopCodingThreads() { pool.Stop(); }

}  // namespace tilmak
