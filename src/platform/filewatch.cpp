/*
 * Turns inotify events on a set of folders into a list of changed paths. One non-blocking
 * descriptor serves all the folders: Add ties a watch number to the folder's name, and Wait sleeps
 * on the descriptor, then drains it and uses that number to rebuild the path. If the descriptor
 * could not be opened, Add returns false and Wait comes back empty at once.
 */
#include "platform/filewatch.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/signals.h"

namespace tilmak::pc {

FolderWatch::FolderWatch() { fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::Add(const std::string& folder) {
    if (fd_ < 0) return false;
    const uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB | IN_ONLYDIR;
    int wd = inotify_add_watch(fd_, folder.c_str(), mask);
    if (wd < 0) return false;
    folders_[wd] = folder;
    return true;
}

FolderWatch::Changes FolderWatch::Wait(int waitMs) {
    Changes c;
    if (fd_ < 0) return c;
    // The stop signals are let in only inside ppoll: one that comes just
    // before it ends the wait all the same instead of waiting for the next event.
    sigset_t stops, old;
    sigemptyset(&stops);
    for (int sig : STOPSIGNALS) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &old);
    sigset_t during = old;
    for (int sig : STOPSIGNALS) sigdelset(&during, sig);
    pollfd p{fd_, POLLIN, 0};
    int r = 0;
    // Tested only after the block: a stop that came earlier is already recorded, and a later one
    // stays pending until ppoll.
    if (!StopRequested()) {
        timespec ts{waitMs / 1000, long(waitMs % 1000) * 1000000L};
        r = ppoll(&p, 1, waitMs < 0 ? nullptr : &ts, &during);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (r <= 0) return c;

    alignas(inotify_event) char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (char* at = buf; at < buf + n;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + e->len;
            if (e->mask & IN_Q_OVERFLOW) c.overflow = true;
            // Events about the folder itself, and the overflow mark, carry no name and so give no
            // path.
            if (e->len == 0) continue;
            auto f = folders_.find(e->wd);
            if (f == folders_.end()) continue;
            std::string name(e->name);
            c.paths.push_back(f->second == "." ? name : f->second + "/" + name);
        }
    }
    return c;
}

}  // namespace tilmak::pc
