// This program's own options, the words that begin with "--".
#pragma once
#include <cstdint>
#include <string>

namespace tilmak {

inline int32_t xmsFreeKB = 65535;   // --xms=KB: free memory of the XMS driver, 0 = no driver
                                    // (default: the most a version 2 driver reports)
inline bool noWindow = false;       // --no-window: never open a window
inline std::string snapshotDir;     // --snapshots=DIR: PNG of the display at every pause
inline bool soundOn = false;        // --sound: play the speaker tone

}  // namespace tilmak
