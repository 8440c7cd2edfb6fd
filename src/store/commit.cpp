#include "store/commit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "driver/console.h"

namespace tilmak {

namespace {

bool staging = false;
std::vector<std::string> staged;   // output names, in the order first written

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool Exists(const std::string& name) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
}

}  // namespace

void BeginPackage() {
    staging = true;
    staged.clear();
}

std::string NewName(const std::string& name) {
    if (!staging) return name;
    if (std::find(staged.begin(), staged.end(), name) == staged.end()) staged.push_back(name);
    return name + NEWSUFFIX;
}

std::string ReadNew(const std::string& name) {
    if (staging && std::find(staged.begin(), staged.end(), name) != staged.end()) return name + NEWSUFFIX;
    return name;
}

std::string ShownName(const std::string& name) {
    return EndsWith(name, NEWSUFFIX) ? name.substr(0, name.size() - std::strlen(NEWSUFFIX)) : name;
}

bool IsFolder(const std::string& name) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CommitPackage(const std::string& last) {
    std::vector<std::string> order;
    for (const std::string& n : staged)
        if (n != last) order.push_back(n);
    if (std::find(staged.begin(), staged.end(), last) != staged.end()) order.push_back(last);
    // A file the run did not write (no graphics file when nothing was
    // grabbed) keeps what it held.
    std::vector<std::string> present;
    for (const std::string& n : order)
        if (Exists(n + NEWSUFFIX)) present.push_back(n);
    for (const std::string& n : present)
        if (IsFolder(n)) {
            std::string m = "Couldn't create '" + n + "': " + std::strerror(EISDIR) + "!";
            errout(m.c_str());
        }

    std::vector<std::string> temps;
    for (const std::string& n : present) temps.push_back(n + NEWSUFFIX);
    for (size_t i = 0; i < present.size(); i++) {
        if (::rename(temps[i].c_str(), present[i].c_str()) != 0) {
            std::string m = "Couldn't replace '" + present[i] + "': " + std::strerror(errno) + "!";
            errout(m.c_str());
        }
    }
    staging = false;
    staged.clear();
}

void DiscardPackage() {
    for (const std::string& n : staged) (void)::unlink((n + NEWSUFFIX).c_str());
    staging = false;
    staged.clear();
}

void ResetCommit() {
    staging = false;
    staged.clear();
}

}  // namespace tilmak
