// A helper thread that has just finished its work looks a moment for more
// before it sleeps: work handed over meanwhile then costs the thread that
// hands it no system call to wake it. Worth it only with a CPU to spare:
// else the spin takes the time of the threads it waits for.
#pragma once
#include <atomic>
#include <chrono>
#include <string>

namespace tilmak::pc {

inline constexpr auto LOOKOUT = std::chrono::microseconds(250);

// Returns once news is set, or after LOOKOUT; at once where the process has
// fewer than three CPUs to run on.
void LookOut(const std::atomic<bool>& news);

// The CPUs this process may run on: those of its affinity mask, and no more
// than the CPU time its cgroups allow (quota over period, rounded up). At
// least 1; asked of the system once.
int UsableCpus();

// The cgroup limit alone, in CPUs, 0 where none is set: read from
// root/proc/self/cgroup and root/proc/self/mountinfo and the files of the
// mounts they name, below root ("" for the system's own).
int CgroupCpus(const std::string& root = "");

// CPUs of a quota of quota µs every period µs, rounded up; 0 for no limit
// (a quota below 0, or no period).
int CpusOfQuota(long long quota, long long period);

}  // namespace tilmak::pc
