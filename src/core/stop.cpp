#include "core/stop.h"

#include "core/console.h"
#include "core/settings.h"
#include "core/tmpfiles.h"
#include "platform/speaker.h"

namespace tilmak {

void errout(const char* message) {
    ConsoleStartup();
    if (!noshow) {
        settext();
        DispStatusScreen();
    }
    window(1, 1, 79, 24);
    pc::SpeakerOn(1500);
    gotoxy(1, 24);
    StdPrintf("%s", message);
    FlushKeyboard();
    DeleteTmpFiles();
    pc::SpeakerOff();
    ExitProgram(1);
}

}  // namespace tilmak
