#include "core/runfiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace tilmak {
namespace {

// What a file was when read: an edit in place changes the time or the size,
// a paint program's save by rename the inode.
struct Seen {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const Seen&) const = default;
};

Seen Look(const std::string& path) {
    Seen s;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

// The same file reached by two spellings (./a.lbm, a.lbm) counts once.
std::string Normal(const std::string& path) {
    std::string n = std::filesystem::path(path).lexically_normal().string();
    return n.empty() ? path : n;
}

std::vector<std::string> inputs, outputs;
std::vector<Seen> seen;

}  // namespace

void RecordInput(const std::string& hostPath) {
    std::string n = Normal(hostPath);
    if (std::find(inputs.begin(), inputs.end(), n) != inputs.end()) return;
    inputs.push_back(n);
    seen.push_back(Look(n));
}

void SetOutputFiles(std::vector<std::string>&& paths) { outputs.swap(paths); }

const std::vector<std::string>& InputFiles() { return inputs; }
const std::vector<std::string>& OutputFiles() { return outputs; }

bool InputsChanged() {
    for (size_t i = 0; i < inputs.size(); i++)
        if (!(Look(inputs[i]) == seen[i])) return true;
    return false;
}

bool IsInput(const std::string& hostPath) {
    return std::find(inputs.begin(), inputs.end(), Normal(hostPath)) != inputs.end();
}

void ResetRunFiles() {
    inputs.clear();
    outputs.clear();
    seen.clear();
}

}  // namespace tilmak
