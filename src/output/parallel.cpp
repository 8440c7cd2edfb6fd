#include "output/parallel.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "output/finish.h"
#include "platform/signals.h"

namespace tilmak {

namespace {

// Helper threads that wait for a round of jobs and take them next to the
// main thread. A round ends when its last job is done: a helper the system
// has not run by then finds none left, so a busy machine never makes the
// main thread wait for a thread that has nothing to do.
struct Round {
    std::function<void(size_t)> job;
    size_t count = 0, step = 1;
    std::atomic<size_t> next{0}, done{0};
    std::mutex m;
    std::condition_variable finished;

    void Work() {
        for (;;) {
            const size_t from = next.fetch_add(step, std::memory_order_relaxed);
            if (from >= count) return;
            const size_t to = std::min(count, from + step);
            for (size_t i = from; i < to; i++) job(i);
            if (done.fetch_add(to - from, std::memory_order_acq_rel) + (to - from) == count) {
                std::lock_guard<std::mutex> lock(m);
                finished.notify_all();
            }
        }
    }
};

class Pool {
public:
    ~Pool() {
        Stop();
        delete threads_;
    }

    void Start(int helpers, size_t count, size_t step, std::function<void(size_t)> job) {
        if (pid_ != ::getpid()) Forget();   // a forked child has none of them
        if (int(threads_->size()) != helpers) {
            Stop();
            // A stop signal must come to the main thread: it blocks them
            // around the package renames, and a helper taking one there
            // would let a second one kill the run halfway.
            pc::StopSignalsBlocked mask;
            for (int i = 0; i < helpers; i++) threads_->emplace_back([this] { Loop(); });
            pid_ = ::getpid();
        }
        auto round = std::make_shared<Round>();
        round->job = std::move(job);
        round->count = count;
        round->step = step;
        {
            std::lock_guard<std::mutex> lock(m_);
            current_ = round;
            serial_++;
        }
        wake_.notify_all();
        started_ = round;
    }

    void Finish() {
        if (!started_) return;
        std::shared_ptr<Round> round = std::move(started_);
        round->Work();
        std::unique_lock<std::mutex> lock(round->m);
        round->finished.wait(lock, [&] { return round->done.load(std::memory_order_acquire) == round->count; });
    }

    void Stop() {
        if (pid_ != ::getpid()) return Forget();
        Finish();
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : *threads_) t.join();
        threads_->clear();
        std::lock_guard<std::mutex> lock(m_);
        quit_ = false;
        current_.reset();
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(m_);
        uint64_t seen = serial_;
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || serial_ != seen; });
            if (quit_) return;
            seen = serial_;
            std::shared_ptr<Round> round = current_;
            lock.unlock();
            round->Work();
            round.reset();
            lock.lock();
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
    std::condition_variable wake_;
    std::shared_ptr<Round> current_;
    std::shared_ptr<Round> started_;   // the round Finish waits for
    uint64_t serial_ = 0;
    bool quit_ = false;
};

Pool pool;

void Code(ChunkJob& job, uint32_t pre) {
    try {
        job.coded = HuffCompressHuge(job.source, job.length, job.out + pre);
    } catch (const HuffError& e) {
        job.failed = true;
        job.error = e;
    }
}

void CodeOne(ChunkJob& job, uint64_t limit) {
    if (job.skip) return;
    const uint32_t pre = job.prefix ? 4 : 0;
    // Codes are 24 bits at most: three bytes for each byte is the quick bound.
    job.bound = uint64_t(job.length) * 3 + 1;
    if (pre + job.bound + 4 <= limit) {
        Code(job, pre);
        return;
    }
    if (job.room < ChunkRoom(job.length)) {
        // Out has no room for the longest codes: the bound first.
        job.bound = CodedBound(job.source, job.length);
        if (pre + job.bound + 4 <= limit) Code(job, pre);
        return;
    }
    // The bound counts the code bits, which coding counts too: the coded
    // size is at least the bound less one byte. Only a chunk near the limit,
    // or one the coder refused, needs the pass over its bytes.
    Code(job, pre);
    if (job.failed || pre + uint64_t(job.coded) + 1 + 4 > limit) job.bound = CodedBound(job.source, job.length);
    else job.bound = job.coded;
}

// Jobs StartChunks left for FinishChunks to code on this thread.
ChunkJob* inlineJobs = nullptr;
size_t inlineCount = 0;
uint64_t inlineLimit = 0;

}  // namespace

void StartChunks(ChunkJob* jobs, size_t count, uint64_t limit) {
    FinishChunks();
    const int threads = RunThreads();
    if (threads <= 1 || count < 16) {
        inlineJobs = jobs;
        inlineCount = count;
        inlineLimit = limit;
        return;
    }
    // Jobs are taken a few at a time: tiles are coded faster than a shared
    // counter is passed between cores.
    const size_t step = std::max<size_t>(1, count / (size_t(threads) * 16));
    pool.Start(threads - 1, count, step, [jobs, limit](size_t i) { CodeOne(jobs[i], limit); });
}

void FinishChunks() {
    for (size_t i = 0; i < inlineCount; i++) CodeOne(inlineJobs[i], inlineLimit);
    inlineJobs = nullptr;
    inlineCount = 0;
    pool.Finish();
}

void CodeChunks(ChunkJob* jobs, size_t count, uint64_t limit) {
    StartChunks(jobs, count, limit);
    FinishChunks();
}

void StopCodingThreads() { pool.Stop(); }

}  // namespace tilmak
