#include "core/tmpfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/kinds.h"

namespace tilmak {

void DeleteTmpFiles() {
    if (beforeTmpRemoval) beforeTmpRemoval();
    // They may be the files of the run that holds the folder.
    if (folderTaken) return;
    for (const KindStruct& kind : datakinds) {
        const char* name = kind.tmpname;
        if (::unlink(name) == 0 || errno == ENOENT) continue;
        // One that cannot be deleted must at least not be appended to by
        // the next run: emptied, it is created anew. Never through a link.
        const int fd = ::open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) (void)::ftruncate(fd, 0);
        ::close(fd);
    }
}

}  // namespace tilmak
