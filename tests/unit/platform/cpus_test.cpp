// The CPUs a process may run on: its affinity mask and its cgroups' CPU
// quota, read from a made-up /proc and /sys below a scratch folder.
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/lookout.h"

namespace tilmak::test {
namespace {

namespace fs = std::filesystem;

struct FakeRoot {
    fs::path root = fs::temp_directory_path() / ("tilmak-cpus-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    FakeRoot() { fs::remove_all(root); }
    ~FakeRoot() { fs::remove_all(root); }
    void Write(const std::string& file, const std::string& text) const {
        const fs::path p = root / file;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    int Cpus() const { return pc::CgroupCpus(root.string()); }
};

const char* const V2_MOUNT = "30 25 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
const char* const V1_MOUNTS =
    "31 25 0:27 / /sys/fs/cgroup/memory rw shared:5 - cgroup cgroup rw,memory\n"
    "32 25 0:28 / /sys/fs/cgroup/cpu,cpuacct rw shared:6 - cgroup cgroup rw,cpu,cpuacct\n";

TEST(Cpus, QuotaOverPeriodRoundedUp) {
    EXPECT_EQ(pc::CpusOfQuota(200000, 100000), 2);
    EXPECT_EQ(pc::CpusOfQuota(150000, 100000), 2);
    EXPECT_EQ(pc::CpusOfQuota(50000, 100000), 1);
    EXPECT_EQ(pc::CpusOfQuota(1, 100000), 1);
    EXPECT_EQ(pc::CpusOfQuota(-1, 100000), 0);
    EXPECT_EQ(pc::CpusOfQuota(100000, 0), 0);
}

TEST(Cpus, CgroupV2CpuMaxOfTheProcessAndItsParents) {
    FakeRoot f;
    f.Write("proc/self/mountinfo", V2_MOUNT);
    f.Write("proc/self/cgroup", "0::/app.slice/run.scope\n");
    f.Write("sys/fs/cgroup/cpu.max", "max 100000\n");
    f.Write("sys/fs/cgroup/app.slice/run.scope/cpu.max", "max 100000\n");
    EXPECT_EQ(f.Cpus(), 0);
    f.Write("sys/fs/cgroup/app.slice/run.scope/cpu.max", "250000 100000\n");
    EXPECT_EQ(f.Cpus(), 3);
    // A parent's tighter quota holds its children too.
    f.Write("sys/fs/cgroup/app.slice/cpu.max", "100000 100000\n");
    EXPECT_EQ(f.Cpus(), 1);
}

TEST(Cpus, CgroupV1QuotaOfTheCpuController) {
    FakeRoot f;
    f.Write("proc/self/mountinfo", V1_MOUNTS);
    f.Write("proc/self/cgroup", "5:memory:/box\n3:cpu,cpuacct:/box\n0::/\n");
    f.Write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    f.Write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    f.Write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "-1\n");
    f.Write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(f.Cpus(), 0);
    f.Write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "400000\n");
    EXPECT_EQ(f.Cpus(), 4);
    // The memory controller's folder says nothing about CPUs.
    f.Write("sys/fs/cgroup/memory/box/cpu.cfs_quota_us", "100000\n");
    f.Write("sys/fs/cgroup/memory/box/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(f.Cpus(), 4);
}

// A container's own cgroup mounted as the root of its view: the path the
// process reads is the mounted part, and the limit is that of the mount.
TEST(Cpus, AMountOfPartOfTheHierarchy) {
    FakeRoot f;
    f.Write("proc/self/mountinfo", "40 30 0:28 /docker/abc /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n");
    f.Write("proc/self/cgroup", "2:cpu:/docker/abc\n");
    f.Write("sys/fs/cgroup/cpu/cpu.cfs_quota_us", "150000\n");
    f.Write("sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(f.Cpus(), 2);
}

TEST(Cpus, NoCgroupFilesNoLimit) {
    FakeRoot f;
    EXPECT_EQ(f.Cpus(), 0);
}

TEST(Cpus, NeverMoreThanTheAffinityMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_GE(pc::UsableCpus(), 1);
    EXPECT_LE(pc::UsableCpus(), CPU_COUNT(&set));
    const int limit = pc::CgroupCpus();
    if (limit > 0) EXPECT_LE(pc::UsableCpus(), limit);
}

}  // namespace
}  // namespace tilmak::test
