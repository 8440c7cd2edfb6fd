// Folders watched for files written, replaced, created or removed
// (inotify). A folder, not the file: a paint program that saves by writing
// a new file and renaming it over the old one leaves a watch on the old
// file with nothing to report.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace tilmak::pc {

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // False when the folder cannot be watched (gone, no rights, no room).
    bool Add(const std::string& folder);

    struct Changes {
        std::vector<std::string> paths;  // folder/name ("name" in "."), as they came
        bool overflow = false;           // events were lost: anything may have changed
    };
    // Waits at most waitMs (-1: as long as it takes) for changes; returns
    // early, empty, on a stop signal (platform/signals.h).
    Changes Wait(int waitMs);

private:
    int fd_ = -1;
    std::map<int, std::string> folders_;
};

}  // namespace tilmak::pc
