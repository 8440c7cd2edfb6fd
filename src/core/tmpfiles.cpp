#include "core/tmpfiles.h"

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
        // the next run: emptied, it is created anew.
        (void)::truncate(name, 0);
    }
}

}  // namespace tilmak
