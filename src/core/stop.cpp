/*
 * Carries out the fatal stops: the message is reported, the speaker silenced, and the run left by
 * the exception that ExitProgram throws. That call doesn't return, so any cleanup has to stand
 * before it.
 */
#include "core/stop.h"

#include <string>

#include "core/console.h"
#include "core/location.h"
#include "core/settings.h"
#include "core/tmpfiles.h"
#include "platform/speaker.h"

namespace tilmak {

void errout(std::string_view message) { errout(message, {}); }

void errout(std::string_view message, std::string_view hint) {
    ReportStop(message, hint);
    ConsoleStartup();
    if (!noshow) {
        settext();
        DispStatusScreen();
    }
    window(1, 1, 79, 24);
    pc::SpeakerOn(1500);
    gotoxy(1, 24);
    // A string_view need not end in a zero, so its length is passed along.
    StdPrintf("%.*s", int(message.size()), message.data());
    FlushKeyboard();
    DeleteTmpFiles();
    pc::SpeakerOff();
    ExitProgram(1);
}

void StopKeepingTmpFiles(std::initializer_list<std::string_view> lines, StopScreen screen) {
    std::string joined;
    // ReportStop takes a single message, so the lines are joined for it; the screen gets them one
    // by one.
    for (std::string_view line : lines) joined += line;
    ReportStop(joined);
    if (screen == StopScreen::TextMode) settext();
    for (std::string_view line : lines) StdPrintf("%.*s", int(line.size()), line.data());
    pc::SpeakerOff();
    ExitProgram(1);
}

}  // namespace tilmak
