#include "platform/lookout.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tilmak::pc {

namespace {

// Read with the system's calls: a stream would turn a failed allocation
// into an empty file, and the run would go on with a guess.
std::string ReadText(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return text;
    char block[4096];
    for (ssize_t n; (n = read(fd, block, sizeof block)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        try {
            text.append(block, size_t(n));
        } catch (...) {
            close(fd);
            throw;
        }
    }
    close(fd);
    return text;
}

// Without streams for the same reason.
std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> parts;
    for (size_t from = 0; from < s.size();) {
        size_t to = s.find(by, from);
        if (to == std::string::npos) to = s.size();
        parts.push_back(s.substr(from, to - from));
        from = to + 1;
    }
    return parts;
}

bool Lists(const std::string& commaList, const std::string& word) {
    for (const std::string& w : Split(commaList, ','))
        if (w == word) return true;
    return false;
}

struct Mount {
    bool v2;
    std::string root, point;   // the part of the hierarchy mounted, and where
};

// The cgroup2 mounts, and the cgroup ones that hold the cpu controller.
std::vector<Mount> CgroupMounts(const std::string& mountinfo) {
    std::vector<Mount> mounts;
    for (const std::string& line : Split(mountinfo, '\n')) {
        const std::vector<std::string> f = Split(line, ' ');
        // ID PARENT MAJ:MIN ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER
        auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || dash == f.end() || f.end() - dash < 4) continue;
        const std::string& type = dash[1];
        if (type == "cgroup2")
            mounts.push_back({true, f[3], f[4]});
        else if (type == "cgroup" && Lists(dash[3], "cpu"))
            mounts.push_back({false, f[3], f[4]});
    }
    return mounts;
}

// The limit set in the one folder, 0 for none.
int FolderCpus(const std::string& dir, bool v2) {
    if (v2) {
        // "QUOTA PERIOD", QUOTA "max" for none
        const std::string max = ReadText(dir + "/cpu.max");
        const size_t space = max.find(' ');
        if (space == std::string::npos || max.compare(0, space, "max") == 0) return 0;
        return CpusOfQuota(std::atoll(max.c_str()), std::atoll(max.c_str() + space + 1));
    }
    const std::string quota = ReadText(dir + "/cpu.cfs_quota_us");
    const std::string period = ReadText(dir + "/cpu.cfs_period_us");
    if (quota.empty() || period.empty()) return 0;
    return CpusOfQuota(std::atoll(quota.c_str()), std::atoll(period.c_str()));
}

int AffinityCpus() {
    // The mask grows until it holds every CPU the kernel knows of.
    for (int n = 1024; n <= (1 << 20); n *= 2) {
        cpu_set_t* set = CPU_ALLOC(n);
        if (!set) return 0;
        const size_t size = CPU_ALLOC_SIZE(n);
        CPU_ZERO_S(size, set);
        const int got = sched_getaffinity(0, size, set);
        const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
        const bool tooSmall = got != 0 && errno == EINVAL;
        CPU_FREE(set);
        if (!tooSmall) return count;
    }
    return 0;
}

}  // namespace

int CpusOfQuota(long long quota, long long period) {
    if (quota < 0 || period <= 0) return 0;
    return int(std::max(1LL, (quota + period - 1) / period));
}

int CgroupCpus(const std::string& root) {
    const std::vector<Mount> mounts = CgroupMounts(ReadText(root + "/proc/self/mountinfo"));
    int cpus = 0;
    for (const std::string& line : Split(ReadText(root + "/proc/self/cgroup"), '\n')) {
        // HIERARCHY:CONTROLLERS:PATH, hierarchy 0 with no controllers for v2
        const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const bool v2 = line.compare(0, a, "0") == 0 && a + 1 == b;
        if (!v2 && !Lists(line.substr(a + 1, b - a - 1), "cpu")) continue;
        const std::string path = line.substr(b + 1);
        for (const Mount& m : mounts) {
            if (m.v2 != v2) continue;
            // A path outside the mounted part is not this process's.
            if (m.root != "/" && path.compare(0, m.root.size(), m.root) != 0) continue;
            std::string rel = m.root == "/" ? path : path.substr(m.root.size());
            // Every folder from the process's up to the mount limits it.
            for (;;) {
                const int here = FolderCpus(root + m.point + rel, v2);
                if (here > 0) cpus = cpus ? std::min(cpus, here) : here;
                const size_t slash = rel.find_last_of('/');
                if (rel.empty() || slash == std::string::npos) break;
                rel.erase(slash);
            }
        }
    }
    return cpus;
}

int UsableCpus() {
    static const int cpus = [] {
        int n = AffinityCpus();
        const int limit = CgroupCpus();
        if (limit > 0 && (n == 0 || limit < n)) n = limit;
        return std::max(1, n);
    }();
    return cpus;
}

void LookOut(const std::atomic<bool>& news) {
    // A CPU for each thread of a grab (the main one, this, the screen
    // reader) and one to spare: on two the spin takes more than it saves
    // (make bench: 1.4 ms slower; from three on 2 ms quicker, 5%).
    static const bool spare = UsableCpus() > 2;
    if (!spare) return;
    const auto until = std::chrono::steady_clock::now() + LOOKOUT;
    for (int n = 0; !news.load(std::memory_order_acquire); n++) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (n % 64 == 63 && std::chrono::steady_clock::now() >= until) return;
    }
}

}  // namespace tilmak::pc
