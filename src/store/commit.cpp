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

#include "core/profile.h"
#include "core/runfiles.h"
#include "core/settings.h"
#include "core/stop.h"
#include "core/tmpfiles.h"
#include "store/databuffer.h"

namespace tilmak {

namespace {

enum FolderState { FOLDER_FREE, FOLDER_OURS, FOLDER_TAKEN, FOLDER_UNLOCKED };

// A folder the run locks: the working folder, and the --out folder when the
// package goes into another one. The lock file of the folder that receives
// the package holds its list of renames while they are made.
struct FolderLock {
    std::string dir;        // as the run names it: "." or the --out folder
    std::string lockPath;   // its lock file, absolute
    FolderState state = FOLDER_FREE;
    int fd = -1;            // the lock file, open for reading
    int openError = 0;      // why there is no lock file to write the list to
    bool journalled = false;   // its lock file lists renames not all made yet
};
FolderLock work, out;
bool outLocked = false;   // out is a folder of its own, locked apart

bool staging = false;
std::vector<std::string> staged;   // output names, in the order first written

// The list: the head line, one output name a line, the end line. A list
// without its end line was cut short while it was written; then no rename
// had begun. Each name says whether an older file of that name was kept
// beside it (R, under OLDSUFFIX) or there was none (N): a run whose renames
// fail turns its list into an undo list by writing the other head over the
// first (of the same length, so nothing else of the list is touched), and
// the next start puts the older package back instead of finishing the new
// one. Lists of earlier versions (the bare names, a FOLDER line for --out)
// are finished as before.
constexpr char JOURNALHEAD[] = "TILMAK COMMIT 2\n";
constexpr char UNDOHEAD[] = "TILMAK REVERT 2\n";
static_assert(sizeof JOURNALHEAD == sizeof UNDOHEAD);
constexpr char OLDJOURNALHEAD[] = "TILMAK COMMIT\n";
constexpr char JOURNALFOLDER[] = "FOLDER ";
constexpr char JOURNALEND[] = "END\n";
constexpr char OLDSUFFIX[] = ".tilmak-old";
// Beside a list that could not be turned into an undo list: undo it all
// the same. Made by a create alone, which a disk may still take when it
// refuses the list's write.
constexpr char UNDONAME[] = "TILMAK.UND";

std::string CurrentFolder() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

std::string FolderName(const FolderLock& f) {
    return f.dir == "." ? CurrentFolder() : AbsolutePath(f.dir);
}

// A name of the folder: bare for the working folder, as the run opens it.
std::string In(const FolderLock& f, const std::string& name) { return f.dir == "." ? name : f.dir + "/" + name; }

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool Exists(const std::string& name) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
}

bool IsFile(const std::string& name) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(int fd, const char* name) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(name, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

bool SameFolder(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The file system told to keep what was written to fd; 0 or the errno.
int SyncFd(int fd) {
    if (!syncWrites) return 0;
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    // A file system that cannot sync (a pipe, some FUSE ones) keeps nothing
    // less than it would have.
    return r == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
}

// Folder entries made, renamed or removed in dir kept; 0 or the errno.
int SyncFolder(const std::string& dir) {
    if (!syncWrites) return 0;
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = SyncFd(fd);
    ::close(fd);
    return err;
}

std::string Busy(const FolderLock& f) {
    return "Another TILMAK run is working in the folder '" + FolderName(f) + "'! Wait for it to end.";
}

std::string LockError(const FolderLock& f, const std::string& reason) {
    return "Couldn't lock the folder '" + FolderName(f) + "': " + reason + "!";
}

// The folder is another run's; so are the .TMP files and the temporaries
// in it (core/tmpfiles.h).
std::string Taken(FolderLock& f, const std::string& stop) {
    f.state = FOLDER_TAKEN;
    folderTaken = true;
    return stop;
}

// The lock alone. The run that held it removes its file when it ends: a file
// opened just before that is no lock any more, so the one locked must still
// be the one of that name. Held open for reading only: a file open for
// writing would keep the file system from being made read-only. Never a
// link or a special file: the list is written into it.
std::string TakeLock(FolderLock& f, const std::string& dir) {
    f.dir = dir;
    const std::string name = In(f, LOCKNAME);
    std::string path = FolderName(f) + "/" + LOCKNAME;
    for (int tries = 0; tries < 100; tries++) {
        int fd = ::open(name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            int err = errno;
            if (err == EINTR) continue;
            if (err == ELOOP) return Taken(f, LockError(f, std::string("its lock file ") + LOCKNAME +
                                                               " is a symbolic link; remove it"));
            if (err == EROFS || err == EACCES || err == EPERM || err == ENOENT) {
                f.state = FOLDER_UNLOCKED;
                f.openError = err;
                return std::string();
            }
            return Taken(f, LockError(f, std::strerror(err)));
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return Taken(f, LockError(f, std::string("its lock file ") + LOCKNAME +
                                             " is no regular file; remove it"));
        }
        int r;
        do r = ::flock(fd, LOCK_EX | LOCK_NB);
        while (r != 0 && errno == EINTR);
        if (r != 0) {
            int err = errno;
            if (err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS) {
                // No locks on this file system: the file still takes the list.
                f.state = FOLDER_UNLOCKED;
                f.fd = fd;
                f.lockPath.swap(path);
                return std::string();
            }
            ::close(fd);
            return Taken(f, err == EWOULDBLOCK ? Busy(f) : LockError(f, std::strerror(err)));
        }
        if (SameFile(fd, name.c_str())) {
            f.lockPath.swap(path);
            f.fd = fd;
            f.state = FOLDER_OURS;
            return std::string();
        }
        ::close(fd);
    }
    return Taken(f, Busy(f));
}

// The lock file opened to write, if it is still the one held; -1 with errno.
int OpenLockToWrite(const FolderLock& f) {
    if (f.fd < 0) {
        errno = f.openError ? f.openError : EBADF;
        return -1;
    }
    int fd;
    do fd = ::open(f.lockPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat held, opened;
    if (::fstat(f.fd, &held) != 0 || ::fstat(fd, &opened) != 0 || held.st_dev != opened.st_dev ||
        held.st_ino != opened.st_ino) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

std::string ReadJournal(const FolderLock& f) {
    std::string text;
    if (f.fd < 0) return text;
    char buf[4096];
    off_t at = 0;
    while (text.size() < (1u << 20)) {
        ssize_t n = ::pread(f.fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, size_t(n));
        at += n;
    }
    return text;
}

// The list written and kept (synced) before the first rename it lists; the
// folder's entries it names (and the lock file's) are synced before it, so
// a list on the disk never names a file the disk has not got. 0 or the
// errno. Allocates nothing.
int WriteJournal(const FolderLock& f, const std::string& text) {
    int fd = OpenLockToWrite(f);
    if (fd < 0) return errno;
    int err = 0;
    if (::ftruncate(fd, 0) != 0) err = errno;
    if (!err) err = WriteFully(fd, text);
    if (!err) err = SyncFd(fd);
    if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
    return err;
}

// The list turned into an undo list, and kept; 0 or the errno. Allocates
// nothing.
int RevertJournal(const FolderLock& f) {
    int fd = OpenLockToWrite(f);
    if (fd < 0) return errno;
    int err = 0;
    ssize_t n;
    do n = ::pwrite(fd, UNDOHEAD, sizeof UNDOHEAD - 1, 0);
    while (n < 0 && errno == EINTR);
    if (n != ssize_t(sizeof UNDOHEAD - 1)) err = n < 0 ? errno : EIO;
    if (!err) err = SyncFd(fd);
    if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
    return err;
}

void ClearJournal(FolderLock& f) {
    int fd = OpenLockToWrite(f);
    if (fd >= 0) {
        if (::ftruncate(fd, 0) == 0) f.journalled = false;
        ::close(fd);
    }
}

// A name a list may hold: a file of its folder.
bool PlainName(const std::string& n) { return !n.empty() && n != "." && n != ".." && n.find('/') == n.npos; }

// One rename of a list, its names made beforehand: nothing between the
// list and the end of the renames allocates.
struct Entry {
    std::string target, temp, old;
    bool older = false;   // an older file of the name is kept under old
};

// Renames temp over target, so often as a signal cuts it short.
bool Rename(const std::string& from, const std::string& to) {
    int r;
    do r = ::rename(from.c_str(), to.c_str());
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool Remove(const std::string& name) { return ::unlink(name.c_str()) == 0 || errno == ENOENT; }

// The new files put in place (roll forward); false with errno when a rename
// fails.
bool InstallAll(const std::vector<Entry>& entries) {
    for (const Entry& e : entries)
        if (Exists(e.temp) && !Rename(e.temp, e.target)) return false;
    return true;
}

// The older package put back (roll back): each older file in its place, the
// new ones that had none removed, the temporaries with them. Whatever was
// done of it already can be done again.
bool RestoreAll(const std::vector<Entry>& entries) {
    bool ok = true;
    for (const Entry& e : entries) {
        if (e.older) {
            // A kept file that is the target's own link stays beside it.
            if (Exists(e.old) && !Rename(e.old, e.target)) ok = false;
            if (ok && Exists(e.old)) ok = Remove(e.old);
            if (ok && !Remove(e.temp)) ok = false;
        } else if (Exists(e.temp)) {
            if (!Remove(e.temp)) ok = false;
        } else if (!Remove(e.target)) {
            ok = false;
        }
        if (!ok) return false;
    }
    return true;
}

void RemoveKept(const std::vector<Entry>& entries) {
    for (const Entry& e : entries)
        if (e.older) (void)Remove(e.old);
}

// The list a stopped or killed run left in f's lock file, carried out: the
// renames finished, or the older package put back. The stop to give when
// that fails, empty when it is done.
std::string FinishCommit(FolderLock& f) {
    std::string text = ReadJournal(f);
    if (text.empty()) {
        (void)Remove(In(f, UNDONAME));
        return std::string();
    }
    const bool current = text.compare(0, sizeof JOURNALHEAD - 1, JOURNALHEAD) == 0;
    const std::string marker = In(f, UNDONAME);
    const bool undo = text.compare(0, sizeof UNDOHEAD - 1, UNDOHEAD) == 0 || (current && IsFile(marker));
    const bool older = text.compare(0, sizeof OLDJOURNALHEAD - 1, OLDJOURNALHEAD) == 0;
    const size_t head = older ? sizeof OLDJOURNALHEAD - 1 : sizeof JOURNALHEAD - 1;
    const size_t tail = sizeof JOURNALEND - 1;
    if (!(current || undo || older) || text.size() < head + tail || !EndsWith(text, JOURNALEND)) {
        ClearJournal(f);
        if (!f.journalled) (void)Remove(marker);
        return std::string();
    }
    std::string names = text.substr(head, text.size() - head - tail);
    std::string in = In(f, "");
    const size_t mark = sizeof JOURNALFOLDER - 1;
    if (older && names.compare(0, mark, JOURNALFOLDER) == 0) {
        size_t nl = names.find('\n');
        if (nl == names.npos) nl = names.size();
        in = names.substr(mark, nl - mark) + "/";
        names.erase(0, nl + 1);
    }
    std::vector<Entry> entries;
    for (size_t at = 0; at < names.size();) {
        size_t nl = names.find('\n', at);
        if (nl == names.npos) nl = names.size();
        std::string line = names.substr(at, nl - at);
        at = nl + 1;
        Entry e;
        if (!older) {
            if (line.size() < 2 || (line[0] != 'R' && line[0] != 'N') || line[1] != ' ') continue;
            e.older = line[0] == 'R';
            line.erase(0, 2);
        }
        if (!PlainName(line)) continue;
        e.target = in + line;
        e.temp = e.target + NEWSUFFIX;
        e.old = e.target + OLDSUFFIX;
        entries.push_back(std::move(e));
    }
    const std::string folder = in.empty() ? std::string(".") : in;
    const bool done = undo ? RestoreAll(entries) : InstallAll(entries);
    if (!done) {
        const int err = errno;
        return "Couldn't " + std::string(undo ? "put back the older package" : "finish the renames") +
               " a stopped run listed in '" + f.lockPath + "': " + std::strerror(err) + "!";
    }
    if (int err = SyncFolder(folder))
        return "Couldn't finish the renames a stopped run listed in '" + f.lockPath + "': " + std::strerror(err) + "!";
    if (!undo) RemoveKept(entries);
    ClearJournal(f);
    if (!f.journalled) (void)Remove(marker);
    return std::string();
}

// Temporary package files of runs that never got to their commit, and older
// files kept by a commit that was carried out.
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
            for (const char* suffix : {NEWSUFFIX, OLDSUFFIX})
                if (name.size() > std::strlen(suffix) && EndsWith(name, suffix) && !IsFolder(in + name))
                    names.push_back(in + name);
        }
    } catch (...) {
        ::closedir(dir);
        throw;
    }
    ::closedir(dir);
    for (const std::string& n : names) (void)::unlink(n.c_str());
}

// The locks of the working folder and of the --out folder, nothing else.
std::string TakeLocks() {
    std::string stop = TakeLock(work, ".");
    outLocked = false;
    if (!stop.empty() || outDir.empty() || !IsFolder(outDir) || SameFolder(".", outDir)) return stop;
    outLocked = true;
    return TakeLock(out, outDir);
}

// The folder that receives the package.
FolderLock& Receiving() { return outLocked ? out : work; }

void Unlock(FolderLock& f) {
    if (f.fd >= 0) {
        // Removed while it is still locked, and only if it is still ours.
        if (f.state == FOLDER_OURS && !f.journalled && SameFile(f.fd, f.lockPath.c_str()))
            (void)::unlink(f.lockPath.c_str());
        ::close(f.fd);
    }
    f = FolderLock{};
}

}  // namespace

std::string LockFolder() {
    if (work.state == FOLDER_OURS) return std::string();
    std::string stop = TakeLocks();
    if (!stop.empty()) return stop;
    // Only in folders this run holds: another run's temporaries are its own.
    for (FolderLock* f : {&work, &out}) {
        if (f->state != FOLDER_OURS && f->fd < 0) continue;
        stop = FinishCommit(*f);
        if (!stop.empty()) {
            folderTaken = true;   // the .TMP files stay too: nothing more is touched
            return stop;
        }
        if (f->state == FOLDER_OURS) RemoveLeftovers(f->dir);
    }
    return std::string();
}

bool FolderTaken() { return work.state == FOLDER_TAKEN || out.state == FOLDER_TAKEN; }

void UnlockFolder() {
    Unlock(out);
    Unlock(work);
    outLocked = false;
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

namespace {

// The staged files' bytes on the disk before any of them is renamed: the
// write-back of all is started first, so that they are synced together.
// 0 or the errno; failed names the file.
int SyncStaged(const std::vector<Entry>& entries, std::string* failed) {
    if (!syncWrites) return 0;
    std::vector<int> fds;
    int err = 0;
    for (const Entry& e : entries) {
        int fd = ::open(e.temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            err = errno;
            *failed = e.target;
            break;
        }
        fds.push_back(fd);
#ifdef SYNC_FILE_RANGE_WRITE
        (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }
    for (size_t i = 0; i < fds.size(); i++) {
        if (!err) {
            err = SyncFd(fds[i]);
            if (err) *failed = entries[i].target;
        }
        ::close(fds[i]);
    }
    return err;
}

// Older files kept beside the names, linked (the name never goes missing);
// where the file system has no links the older file is moved aside at its
// rename instead. 0 or the errno.
int KeepOlder(std::vector<Entry>& entries, std::vector<bool>& moveAside, std::string* failed) {
    for (size_t i = 0; i < entries.size(); i++) {
        Entry& e = entries[i];
        if (!Remove(e.old)) {
            *failed = e.old;
            return errno;
        }
        if (!Exists(e.target)) continue;
        e.older = true;
        if (::link(e.target.c_str(), e.old.c_str()) == 0) continue;
        const int err = errno;
        if (err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == EXDEV || err == ENOSYS) {
            moveAside[i] = true;
            continue;
        }
        *failed = e.target;
        return err;
    }
    return 0;
}

std::string ListOf(const char* head, const std::vector<Entry>& entries, const std::vector<std::string>& names) {
    std::string list = head;
    for (size_t i = 0; i < entries.size(); i++) list += std::string(entries[i].older ? "R " : "N ") + names[i] + "\n";
    return list + JOURNALEND;
}

}  // namespace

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
    // The output stage run on its own (tests) has not locked the folders yet.
    if (work.state == FOLDER_FREE) {
        std::string stop = TakeLocks();
        if (!stop.empty()) errout(stop);
    }
    FolderLock& into = Receiving();

    std::vector<Entry> entries;
    for (const std::string& n : present) {
        Entry e;
        e.target = OutPath(n);
        e.temp = e.target + NEWSUFFIX;
        e.old = e.target + OLDSUFFIX;
        entries.push_back(std::move(e));
    }
    // What will be in place, in the package's order (the graphics file
    // first; the header is renamed last).
    std::vector<std::string> placed;
    for (const std::string& n : staged)
        if (std::find(present.begin(), present.end(), n) != present.end())
            placed.push_back(std::filesystem::path(OutPath(n)).lexically_normal().string());

    std::string failed;
    const double synced = ProfileNow();
    if (int err = SyncStaged(entries, &failed)) errout("Couldn't write '" + failed + "': " + std::strerror(err) + "!");
    std::vector<bool> moveAside(entries.size(), false);
    if (int err = KeepOlder(entries, moveAside, &failed)) {
        RemoveKept(entries);
        errout("Couldn't keep the older '" + failed + "' until the new one is in place: " + std::strerror(err) + "!");
    }
    ProfileAdd("package files synced", ProfileNow() - synced);
    const std::string list = ListOf(JOURNALHEAD, entries, present);
    const std::string where = FolderName(into);
    const std::string marker = In(into, UNDONAME);
    // Nothing from here to the end of the renames allocates: a failure is a
    // rename's or the disk's, and undone before the stop.
    const int folderError = SyncFolder(into.dir);
    const int err = folderError ? folderError : WriteJournal(into, list);
    if (err) {
        RemoveKept(entries);
        ClearJournal(into);
        errout(folderError ? "Couldn't sync the folder '" + where + "': " + std::strerror(err) + "!"
                           : "Couldn't write the list of renames to '" +
                                 (into.lockPath.empty() ? where + "/" + LOCKNAME : into.lockPath) + "': " +
                                 std::strerror(err) + "!");
    }
    into.journalled = true;
    size_t failedAt = entries.size();
    int renameError = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        const Entry& e = entries[i];
        if ((moveAside[i] && !Rename(e.target, e.old)) || !Rename(e.temp, e.target)) {
            failedAt = i;
            renameError = errno;
            break;
        }
    }
    int syncError = failedAt == entries.size() ? SyncFolder(into.dir) : 0;
    if (failedAt < entries.size() || syncError) {
        // The older package back in its place; the list says undo until it is.
        bool listed = RevertJournal(into) == 0;
        if (!listed) {
            const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                (void)SyncFolder(into.dir);
                listed = true;
            }
        }
        const bool back = RestoreAll(entries) && SyncFolder(into.dir) == 0;
        if (back) {
            ClearJournal(into);
            into.journalled = false;
            (void)Remove(marker);
        }
        std::string message = failedAt < entries.size()
                                  ? "Couldn't replace '" + entries[failedAt].target + "': " + std::strerror(renameError) + "!"
                                  : "Couldn't sync the folder '" + where + "': " + std::strerror(syncError) + "!";
        // With neither the put-back nor a word of it on the disk, the list
        // stays as it is: the next start makes the new package whole rather
        // than leave parts of both.
        errout(message, back     ? "the older package is in place as it was"
                        : listed ? "the older package could not be put back yet; the next run in '" + where + "' does it"
                                 : "neither could the older package be put back nor the list of renames in '" +
                                       where + "' be changed; the next run there puts the whole new package in place");
    }
    RemoveKept(entries);
    ClearJournal(into);
    SetOutputFiles(std::move(placed));
    staging = false;
    staged.clear();
}

void DiscardPackage() {
    // A list still in the lock file is carried out by the next run, which
    // needs the files it names.
    if (!work.journalled && !out.journalled && !FolderTaken())
        for (const std::string& n : staged) (void)::unlink((OutPath(n) + NEWSUFFIX).c_str());
    staging = false;
    staged.clear();
}

int WriteWhole(const std::string& name, const std::string& text) {
    struct stat st;
    const bool exists = ::lstat(name.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return EISDIR;
    // A device or a FIFO (/dev/null, a pipe to a reader) is written in
    // place, never replaced.
    const bool special = exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
    const std::string temp = name + NEWSUFFIX;
    // Whatever is under the temporary name is no file of the caller's.
    if (!special && !Remove(temp)) return errno;
    const int fd = OpenNew(special ? name : temp);
    if (fd < 0) return -fd;
    int err = WriteFully(fd, text);
    if (!err && !special) err = SyncFd(fd);
    if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
    if (special) return err;
    if (!err && !Rename(temp, name)) err = errno;
    if (!err) {
        const size_t slash = name.find_last_of('/');
        err = SyncFolder(slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : name.substr(0, slash));
    }
    if (err) (void)::unlink(temp.c_str());
    return err;
}

void ResetCommit() {
    UnlockFolder();
    folderTaken = false;
    staging = false;
    staged.clear();
}

}  // namespace tilmak
