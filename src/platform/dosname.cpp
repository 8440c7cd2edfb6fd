// DOS file names on a case-sensitive host file system. The program upper-cases
// every name it reads from the script and the command line, so a project
// made on today's systems (art/titlee.lbm) must still be found.
#include "platform/dosname.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace tilmak::pc {
namespace fs = std::filesystem;

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) || fs::exists(p, ec);
}

// The entry of dir whose name matches part without regard to case; the
// smallest such name when several do, so the choice does not depend on the
// order the system lists them in. Empty when there is none.
std::string MatchInFolder(const fs::path& dir, const std::string& part) {
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) return {};
    std::vector<std::string> found;
    for (fs::directory_iterator endIt; it != endIt; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (SameNoCase(name, part)) found.push_back(name);
    }
    if (found.empty()) return {};
    return *std::min_element(found.begin(), found.end());
}

}  // namespace

std::string HostPath(const std::string& dosname) {
    std::string spelled = dosname;
    std::replace(spelled.begin(), spelled.end(), '\\', '/');
    if (spelled.empty() || Exists(spelled)) return spelled;

    // Folder by folder: take each part as spelled when it exists, else its
    // match without regard to case; from the first part that has neither,
    // the rest stays as spelled.
    bool absolute = spelled[0] == '/';
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= spelled.size()) {
        size_t next = spelled.find('/', pos);
        if (next == std::string::npos) next = spelled.size();
        if (next > pos) parts.push_back(spelled.substr(pos, next - pos));
        pos = next + 1;
    }
    if (parts.empty()) return spelled;

    fs::path result = absolute ? fs::path("/") : fs::path();
    bool matching = true;
    for (const std::string& part : parts) {
        if (matching && part != "." && part != ".." && !Exists(result / part)) {
            std::string m = MatchInFolder(result, part);
            if (!m.empty()) {
                result /= m;
                continue;
            }
            matching = false;
        }
        result /= part;
    }
    return result.string();
}

bool FileExists(const std::string& dosname) {
    std::error_code ec;
    // A file found as spelled is the one HostPath gives: one look-up, not two.
    std::string spelled = dosname;
    std::replace(spelled.begin(), spelled.end(), '\\', '/');
    if (!spelled.empty() && fs::is_regular_file(spelled, ec)) return true;
    return fs::is_regular_file(HostPath(dosname), ec);
}

FileKind KindOf(const std::string& host, std::string* what) {
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0) return FileKind::Missing;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    if (what)
        *what = S_ISFIFO(st.st_mode)  ? "a named pipe (FIFO)"
                : S_ISCHR(st.st_mode) ? "a character device"
                : S_ISBLK(st.st_mode) ? "a block device"
                : S_ISSOCK(st.st_mode) ? "a socket"
                                       : "no regular file";
    return FileKind::Other;
}

namespace {

bool Inside(const fs::path& p, const fs::path& root) {
    const fs::path rel = p.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

Climb ClimbOut(const std::string& dosname) {
    std::vector<std::string> kept;   // the folders the name is in so far, as it reads
    std::error_code ec;
    fs::path home;                   // the working folder, resolved at the first ".."
    for (size_t pos = 0; pos <= dosname.size();) {
        size_t next = dosname.find_first_of("/\\", pos);
        if (next == std::string::npos) next = dosname.size();
        const std::string part = dosname.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".") continue;
        if (part != "..") {
            kept.push_back(part);
            continue;
        }
        const std::string upto = dosname.substr(0, next);
        if (kept.empty()) return {true, upto, {}};
        kept.pop_back();
        // Behind a folder that is a link, ".." is the parent of the link's
        // target, not the folder the name reads as.
        std::string said = ".";
        for (const std::string& k : kept) said += "/" + k;
        if (home.empty()) home = fs::canonical(fs::current_path(ec), ec);
        if (ec) continue;
        const fs::path reached = fs::canonical(HostPath(upto), ec);
        if (ec) continue;
        const fs::path meant = fs::canonical(HostPath(said), ec);
        if (ec) continue;
        if (reached != meant && !Inside(reached, home)) return {true, upto, reached.string()};
    }
    return {};
}

}  // namespace tilmak::pc
