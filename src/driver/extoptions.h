// This program's own options, the words that begin with "--".
#pragma once
#include <cstdint>
#include <string>

namespace tilmak {

// --xms=KB: free memory of the XMS driver, 0 = no driver (default and most:
// what a version 2 driver can report)
inline constexpr int32_t XMSMAXKB = 65535;
inline int32_t xmsFreeKB = XMSMAXKB;
inline bool noWindow = false;       // --no-window: never open a window
inline std::string snapshotDir;     // --snapshots=DIR: PNG of the display at every pause
inline bool soundOn = false;        // --sound: play the speaker tone

}  // namespace tilmak
