// The default thread count comes from the CPUs the process may run on: a
// run held to one CPU starts no helper thread, one given two does.
#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/lookout.h"
#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"
#include "support/tilmak_process.h"

namespace tilmak::test {
namespace {

// This process's mask for the runs it starts, the old one given back after.
class HeldTo {
public:
    explicit HeldTo(int cpus) {
        sched_getaffinity(0, sizeof old_, &old_);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < cpus; cpu++)
            if (CPU_ISSET(cpu, &old_)) {
                CPU_SET(cpu, &set);
                n++;
            }
        ok_ = sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~HeldTo() { sched_setaffinity(0, sizeof old_, &old_); }
    bool ok() const { return ok_; }

private:
    cpu_set_t old_;
    bool ok_ = false;
};

int Threads(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// The threads of a run at its first pause, after a LOAD: the writer and the
// screen reader are there by then when the run has helpers; then the run
// ends as without the mask.
int ThreadsAtAPause(int cpus) {
    TempDir dir;
    dir.Write("ARTE.LBM", NoiseScreen(5));
    dir.Write("T.SCR", "BEGIN AFF\r\nSTART PIC\r\nLOAD ART\r\nGRAB 0,0,8,8,ONE\r\nSTART TILE16\r\n"
                       "LOAD ART\r\nGRAB 4\r\nEND\r\n");
    HeldTo held(cpus);
    EXPECT_TRUE(held.ok());
    TilmakProcess run(dir.path(), {"-E", "--no-window", "T.SCR"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!run.Ended() && !run.WaitingForKey() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(run.WaitingForKey()) << run.Out();
    const int threads = Threads(run.pid());
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 0) << run.Out();
    EXPECT_TRUE(dir.Exists("EGAGRAPH.AFF"));
    return threads;
}

TEST(Affinity, OneCpuStartsNoHelperThread) { EXPECT_EQ(ThreadsAtAPause(1), 1); }

TEST(Affinity, TwoCpusStartTheHelpers) {
    if (pc::UsableCpus() < 2) GTEST_SKIP() << "this process may use one CPU";
    // The writer of the .TMP files and the reader of the next screens.
    EXPECT_EQ(ThreadsAtAPause(2), 3);
}

}  // namespace
}  // namespace tilmak::test
