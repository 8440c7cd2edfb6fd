#include "platform/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace tilmak::pc {

namespace {

struct Loaded {
    const void* table = nullptr;
    std::string why;
};

// Where the modules are looked for: beside the executable (the build
// folder), then the install's module folder relative to the executable (an
// install moved elsewhere, or staged with DESTDIR), then where it was
// configured to go.
std::vector<std::filesystem::path> ModuleFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        folders.push_back(exe.parent_path());
        folders.push_back((exe.parent_path() / TILMAK_MODULE_RELDIR).lexically_normal());
    }
    folders.emplace_back(TILMAK_MODULE_DIR);
    return folders;
}

// The first file of the module in the folders, empty when none; looked
// gets the folders.
std::filesystem::path Find(const std::string& name, std::string* looked) {
    const std::string file = ModuleFile(name);
    for (const std::filesystem::path& folder : ModuleFolders()) {
        const std::filesystem::path path = folder / file;
        if (looked) *looked += (looked->empty() ? "" : ", ") + folder.string();
        if (access(path.c_str(), F_OK) == 0) return path;
    }
    return {};
}

Loaded Load(const std::string& name) {
    Loaded l;
    std::string looked;
    const std::filesystem::path path = Find(name, &looked);
    if (!path.empty()) {
        // RTLD_NOW: a library the module needs that is missing shows here,
        // not at some call in the middle of the run.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            l.why = std::string("it cannot be loaded: ") + (e ? e : "unknown reason");
            return l;
        }
        using Entry = const void* (*)(const char*);
        auto entry = reinterpret_cast<Entry>(dlsym(handle, "tilmak_module"));
        l.table = entry ? entry(TILMAK_VERSION) : nullptr;
        if (!l.table) l.why = path.string() + " is not a module of tilmak " TILMAK_VERSION;
        return l;
    }
    l.why = "it is not installed (looked in " + looked + ")";
    return l;
}

}  // namespace

std::string ModuleFile(const std::string& name) { return "tilmak-" + name + ".so"; }

bool ModuleAtHand(const std::string& name) {
    const std::filesystem::path path = Find(name, nullptr);
    if (path.empty()) return false;
    // The ELF magic: a file dlopen would take for a library at all.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    unsigned char magic[4] = {};
    const bool elf = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read(fd, magic, 4) == 4 &&
                     std::memcmp(magic, "\x7f" "ELF", 4) == 0;
    close(fd);
    return elf;
}

const void* ModuleTable(const std::string& name, std::string* why) {
    static std::map<std::string, Loaded> loaded;
    auto it = loaded.find(name);
    if (it == loaded.end()) it = loaded.emplace(name, Load(name)).first;
    if (!it->second.table && why) *why = it->second.why;
    return it->second.table;
}

}  // namespace tilmak::pc
