#include "store/commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/runfiles.h"
#include "core/settings.h"
#include "core/stop.h"
#include "core/tmpfiles.h"

namespace tilmak {

namespace {

enum FolderState { FOLDER_FREE, FOLDER_OURS, FOLDER_TAKEN, FOLDER_UNLOCKED };
FolderState folder = FOLDER_FREE;
int lockFd = -1;
std::string lockPath;      // absolute, for its removal at the end
bool journalled = false;   // the lock file lists renames not all made yet
bool staging = false;
std::vector<std::string> staged;   // output names, in the order first written

// The journal: the head line, one output name a line, the end line. A list
// without its end line was cut short while it was written; then no rename
// had begun. A package written into another folder (--out) has that folder,
// absolute, on a line after the head: the next run may have another.
constexpr char JOURNALHEAD[] = "TILMAK COMMIT\n";
constexpr char JOURNALFOLDER[] = "FOLDER ";
constexpr char JOURNALEND[] = "END\n";

std::string Folder() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool Exists(const std::string& name) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
}

bool SameFile(int fd, const char* name) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::stat(name, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

std::string Busy() {
    return "Another TILMAK run is working in the folder '" + Folder() + "'! Wait for it to end.";
}

std::string LockError(int err) {
    return "Couldn't lock the folder '" + Folder() + "': " + std::strerror(err) + "!";
}

// The folder is another run's; so are the .TMP files in it (core/tmpfiles.h).
std::string Taken(const std::string& stop) {
    folder = FOLDER_TAKEN;
    folderTaken = true;
    return stop;
}

// The lock alone. The run that held it removes its file when it ends: a file
// opened just before that is no lock any more, so the one locked must still
// be the one of that name. Held open for reading only: a file open for
// writing would keep the file system from being made read-only.
std::string TakeLock() {
    std::string path = Folder() + "/" + LOCKNAME;
    for (int tries = 0; tries < 100; tries++) {
        int fd = ::open(LOCKNAME, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            int err = errno;
            if (err == EINTR) continue;
            if (err == EROFS || err == EACCES || err == EPERM || err == ENOENT) {
                folder = FOLDER_UNLOCKED;
                return std::string();
            }
            return Taken(LockError(err));
        }
        int r;
        do r = ::flock(fd, LOCK_EX | LOCK_NB);
        while (r != 0 && errno == EINTR);
        if (r != 0) {
            int err = errno;
            ::close(fd);
            if (err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS) {
                folder = FOLDER_UNLOCKED;
                return std::string();
            }
            return Taken(err == EWOULDBLOCK ? Busy() : LockError(err));
        }
        if (SameFile(fd, LOCKNAME)) {
            lockPath.swap(path);
            lockFd = fd;
            folder = FOLDER_OURS;
            return std::string();
        }
        ::close(fd);
    }
    return Taken(Busy());
}

std::string ReadJournal() {
    std::string text;
    char buf[4096];
    off_t at = 0;
    while (text.size() < (1u << 20)) {
        ssize_t n = ::pread(lockFd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, size_t(n));
        at += n;
    }
    return text;
}

bool WriteJournal(const std::string& text) {
    if (lockFd < 0) return false;
    int fd = ::open(lockPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return ::close(fd) == 0 && done == text.size();
}

void ClearJournal() {
    if (lockFd >= 0) (void)::truncate(lockPath.c_str(), 0);
    journalled = false;
}

// A name a journal may list: a file of this folder.
bool PlainName(const std::string& n) { return !n.empty() && n != "." && n != ".." && n.find('/') == n.npos; }

// The renames a killed run listed, made now (roll forward).
void FinishCommit() {
    std::string text = ReadJournal();
    if (text.empty()) return;
    const size_t head = sizeof JOURNALHEAD - 1, tail = sizeof JOURNALEND - 1;
    if (text.compare(0, head, JOURNALHEAD) == 0 && text.size() >= head + tail && EndsWith(text, JOURNALEND)) {
        std::string names = text.substr(head, text.size() - head - tail);
        std::string in;
        const size_t mark = sizeof JOURNALFOLDER - 1;
        if (names.compare(0, mark, JOURNALFOLDER) == 0) {
            size_t nl = names.find('\n');
            if (nl == names.npos) nl = names.size();
            in = names.substr(mark, nl - mark) + "/";
            names.erase(0, nl + 1);
        }
        for (size_t at = 0; at < names.size();) {
            size_t nl = names.find('\n', at);
            if (nl == names.npos) nl = names.size();
            std::string name = names.substr(at, nl - at);
            at = nl + 1;
            if (!PlainName(name)) continue;
            std::string temp = in + name + NEWSUFFIX;
            if (Exists(temp)) (void)::rename(temp.c_str(), (in + name).c_str());
        }
    }
    ClearJournal();
}

// Temporary package files of runs that never got to their commit.
void RemoveLeftovers(const std::string& where) {
    // readdir, not std::filesystem: its iterator ends the program when it
    // runs out of memory, where this ends the run with the stop of every
    // other allocation.
    std::vector<std::string> names;
    const std::string in = where == "." ? std::string() : where + "/";
    DIR* dir = ::opendir(where.c_str());
    if (!dir) return;
    try {
        while (const dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name.size() > std::strlen(NEWSUFFIX) && EndsWith(name, NEWSUFFIX) && !IsFolder(in + name))
                names.push_back(in + name);
        }
    } catch (...) {
        ::closedir(dir);
        throw;
    }
    ::closedir(dir);
    for (const std::string& n : names) (void)::unlink(n.c_str());
}

}  // namespace

std::string LockFolder() {
    if (folder == FOLDER_OURS) return std::string();
    std::string stop = TakeLock();
    if (folder == FOLDER_OURS) {
        FinishCommit();
        RemoveLeftovers(".");
        if (!outDir.empty()) RemoveLeftovers(outDir);
    }
    return stop;
}

bool FolderTaken() { return folder == FOLDER_TAKEN; }

void UnlockFolder() {
    if (folder != FOLDER_OURS) return;
    // Removed while it is still locked, and only if it is still ours.
    if (!journalled && SameFile(lockFd, lockPath.c_str())) (void)::unlink(lockPath.c_str());
    ::close(lockFd);
    lockFd = -1;
    folder = FOLDER_FREE;
}

void BeginPackage() {
    staging = true;
    staged.clear();
}

std::string OutPath(const std::string& name) { return outDir.empty() ? name : outDir + "/" + name; }

std::string AbsolutePath(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(name, ec);
    return ec ? name : p.lexically_normal().string();
}

std::string NewName(const std::string& name) {
    if (!staging) return OutPath(name);
    if (std::find(staged.begin(), staged.end(), name) == staged.end()) staged.push_back(name);
    return OutPath(name) + NEWSUFFIX;
}

std::string ReadNew(const std::string& name) {
    if (staging && std::find(staged.begin(), staged.end(), name) != staged.end()) return OutPath(name) + NEWSUFFIX;
    return OutPath(name);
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
        if (Exists(OutPath(n) + NEWSUFFIX)) present.push_back(n);
    for (const std::string& n : present)
        if (IsFolder(OutPath(n))) {
            errout("Couldn't create '" + OutPath(n) + "': " + std::strerror(EISDIR) + "!");
        }
    // The output stage run on its own (tests) has not locked the folder yet.
    if (folder == FOLDER_FREE) {
        std::string stop = TakeLock();
        if (!stop.empty()) errout(stop);
    }

    std::string list = JOURNALHEAD;
    if (!outDir.empty()) list += std::string(JOURNALFOLDER) + AbsolutePath(outDir) + "\n";
    std::vector<std::string> temps;
    for (const std::string& n : present) {
        list += n + "\n";
        temps.push_back(OutPath(n) + NEWSUFFIX);
    }
    // What will be in place, in the package's order (the graphics file
    // first; the header is renamed last).
    std::vector<std::string> placed;
    for (const std::string& n : staged)
        if (std::find(present.begin(), present.end(), n) != present.end())
            placed.push_back(std::filesystem::path(OutPath(n)).lexically_normal().string());
    list += JOURNALEND;
    // Nothing from here to the end of the renames can fail but a rename.
    journalled = WriteJournal(list);
    for (size_t i = 0; i < present.size(); i++) {
        if (::rename(temps[i].c_str(), OutPath(present[i]).c_str()) != 0) {
            errout("Couldn't replace '" + OutPath(present[i]) + "': " + std::strerror(errno) + "!");
        }
    }
    ClearJournal();
    SetOutputFiles(std::move(placed));
    staging = false;
    staged.clear();
}

void DiscardPackage() {
    // Renames under way are finished by the next run, which needs the files.
    if (!journalled && !FolderTaken())
        for (const std::string& n : staged) (void)::unlink((OutPath(n) + NEWSUFFIX).c_str());
    staging = false;
    staged.clear();
}

int WriteWhole(const std::string& name, const std::string& text) {
    const std::string temp = name + NEWSUFFIX;
    errno = 0;
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool done = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    int err = errno;
    if (f && std::fclose(f) != 0 && done) {
        done = false;
        err = errno;
    }
    if (done && std::rename(temp.c_str(), name.c_str()) != 0) {
        done = false;
        err = errno;
    }
    if (done) return 0;
    (void)::unlink(temp.c_str());
    return err ? err : EIO;
}

void ResetCommit() {
    UnlockFolder();
    folder = FOLDER_FREE;
    folderTaken = false;
    journalled = false;
    staging = false;
    staged.clear();
}

}  // namespace tilmak
