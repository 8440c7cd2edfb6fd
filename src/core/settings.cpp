#include "core/settings.h"

#include <algorithm>
#include <initializer_list>

#include "platform/lookout.h"

namespace tilmak {

void ResetSettings() {
    format = 0;
    gmode = EGA;
    nostacking = noshow = fastgrab = 0;
    totalobjects = DEFAULT_OBJECTS;
    maxpics = DEFAULT_PICS;
    leavetmp = cmpt8 = genobj = bit = Do4offs = munge = 0;
    bufmax = compbufmax = NORMAL_BUFFER;
    path.clear();
    scriptname.clear();
    std::vector<uint8_t>().swap(T8bit);
    std::vector<uint8_t>().swap(T16bit);
    std::vector<uint8_t>().swap(T32bit);
    std::vector<PicStruct>().swap(PicTable);
    std::vector<PicStruct>().swap(PicmTable);
    std::vector<int32_t>().swap(PicOffs);
    std::vector<int32_t>().swap(PicMOffs);
    std::vector<uint8_t>().swap(Sparse);
    for (auto* names : {&PicNames, &PicMNames, &SpriteNames, &ChunkNames, &MiscNames, &MiscFNames})
        std::vector<char>().swap(*names);
    xmsFreeKB = XMSMAXKB;
    noWindow = false;
    snapshotDir.clear();
    paletteFile.clear();
    soundOn = false;
    threadCount = 0;
    outDir.clear();
    depFile.clear();
    summaryFile.clear();
    watchMode = false;
    syncWrites = true;
}

int RunThreads() {
    if (threadCount > 0) return threadCount;
    // The CPUs the process may use, not those of the machine: under an
    // affinity mask or a cgroup quota more threads only take turns.
    return std::clamp(pc::UsableCpus(), 1, THREADSMAX);
}

}  // namespace tilmak
