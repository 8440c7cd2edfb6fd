// Run settings from the command line, and the tables allocated at start-up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/adapters.h"
#include "core/types.h"

namespace tilmak {

// The defaults, the one place they are given: the settings start with them,
// ResetSettings and the usage text use them.
inline constexpr uint16_t DEFAULT_OBJECTS = 6000;  // -NUM=
inline constexpr uint16_t DEFAULT_PICS = 200;      // -PICS=
inline constexpr int32_t NORMAL_BUFFER = 0x14000;  // grab and work buffers: 81920 bytes
inline constexpr int32_t HUGE_BUFFER = 0x1D000;    // with -HUGE: 118784 bytes
// --xms=KB: free memory of the XMS driver, 0 = no driver (default and most:
// what a version 2 driver can report)
inline constexpr int32_t XMSMAXKB = 65535;

inline char format = 0;          // 'C', 'E' or 'V'
inline graphtype gmode = EGA;
// The adapters row of format. Any other letter (no option read yet) reads as
// VGA, as the adapter switches this replaced did for their default.
inline const AdapterStruct& Adapter() {
    const AdapterStruct* a = FindAdapter(format);
    return a ? *a : adapters[VGA];
}
inline int16_t nostacking = 0;   // -NS
inline int16_t noshow = 0;       // -OFF (also set by Tab at a pause)
inline int16_t fastgrab = 0;     // -F (also set by Tab, and by -OFF)
inline uint16_t totalobjects = DEFAULT_OBJECTS;  // -NUM=
inline uint16_t maxpics = DEFAULT_PICS;          // -PICS=
inline int16_t leavetmp = 0;     // -L
inline int16_t cmpt8 = 0;        // -T8
inline int16_t genobj = 0;       // -OBJ
inline int16_t bit = 0;          // -BIT
inline int16_t Do4offs = 0;      // -4
inline int32_t bufmax = NORMAL_BUFFER;       // -HUGE: HUGE_BUFFER
inline int32_t compbufmax = NORMAL_BUFFER;
inline int16_t munge = 0;        // -X
inline std::string path;         // -PATH=, ends in a backslash when set
inline std::string scriptname;

// This program's own options, the words that begin with "--".
inline int32_t xmsFreeKB = XMSMAXKB;  // --xms=KB
inline bool noWindow = false;       // --no-window: never open a window
inline std::string snapshotDir;     // --snapshots=DIR: PNG of the display at every pause
inline bool soundOn = false;        // --sound: play the speaker tone
inline std::string paletteFile;     // --palette=FILE: the colours of VGA screens saved as RGB PNG
// --threads=N: threads the run may use, 1 = all on one; 0 (the default) =
// the CPUs the process may run on (affinity mask, cgroup quota). The output files never depend on it.
inline constexpr int THREADSMAX = 256;
inline int threadCount = 0;
// For build systems and the edit-and-look loop.
inline std::string outDir;       // --out=DIR: the package files go there
inline std::string depFile;      // --depfile=FILE: what the package was made from
inline std::string summaryFile;  // --summary=FILE: the run's result as JSON
inline bool watchMode = false;   // --watch: run again when an input changes
// --no-sync: the package is not synced to the disk before the run reports
// success (throw-away builds); a power cut can then lose it.
inline bool syncWrites = true;
// The threads a run uses: threadCount, or the CPUs the process may run on
// when it is 0.
int RunThreads();

// Tables allocated at start-up; empty until then.
inline std::vector<uint8_t> T8bit, T16bit, T32bit;   // 600 bytes each with -BIT
inline std::vector<PicStruct> PicTable, PicmTable;   // maxpics entries
inline std::vector<int32_t> PicOffs, PicMOffs;       // maxpics + 1 entries
inline std::vector<uint8_t> Sparse;                  // totalobjects * 8 bytes

// Name arrays: fixed-size entries, zero-terminated.
constexpr int NAMELEN = 32;
constexpr int LUMPNAMELEN = 20;
constexpr int MAXSPRITES = 800;
constexpr int MAXLUMPS = 100;
constexpr int MAXMISC = 200;
constexpr int MAXMISCFILES = 81;   // 2600 bytes of 32-byte file names
inline std::vector<char> PicNames, PicMNames;  // maxpics * 32
inline std::vector<char> SpriteNames;          // 800 * 32
inline std::vector<char> ChunkNames;           // 100 * 20
inline std::vector<char> MiscNames;            // 200 * 32
inline std::vector<char> MiscFNames;           // 81 * 32 (2600 bytes)

// Entry n of a 32-byte name array.
inline char* NameEntry(std::vector<char>& names, int n) { return names.data() + n * NAMELEN; }

// The settings above back to their defaults, every table released.
void ResetSettings();

}  // namespace tilmak
