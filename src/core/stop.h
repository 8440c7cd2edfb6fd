// The one way the program ends: every exit throws ProgramExit, which main
// catches after the console has been restored. Tests catch it in-process.
// The stops of the program go through errout or StopKeepingTmpFiles.
#pragma once
#include <initializer_list>
#include <string_view>

namespace tilmak {

struct ProgramExit {
    int status;
};

[[noreturn]] inline void ExitProgram(int status) { throw ProgramExit{status}; }

// The fatal stop: status screen, the beep, the message at row 24, the .TMP
// files deleted, status 1.
// Standard error gets the message first, located at the script line being
// carried out (core/location.h); a stop outside any line gets the hint too.
[[noreturn]] void errout(std::string_view message);
[[noreturn]] void errout(std::string_view message, std::string_view hint);

// How a stop that ends the run on its own leaves the screen: back in text
// mode (cleared), or as it is.
enum class StopScreen { TextMode, AsItIs };

// The stops that end the run on their own: each line on standard output,
// the speaker off, status 1; no status screen, no beep, and the .TMP files
// stay for a look at what was grabbed.
[[noreturn]] void StopKeepingTmpFiles(std::initializer_list<std::string_view> lines,
                                      StopScreen screen = StopScreen::TextMode);

}  // namespace tilmak
