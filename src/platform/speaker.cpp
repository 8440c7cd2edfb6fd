#include "platform/speaker.h"

#include "platform/presenter.h"

namespace tilmak::pc {

// Silent: the tone only shows in the state (and in a sound hook, if one is set).
void SpeakerOn(int hz) {
    speakerOn = true;
    speakerHz = hz;
    speakerStarts++;
    if (speakerHook) speakerHook(true, hz);
}

void SpeakerOff() {
    if (speakerOn && speakerHook) speakerHook(false, 0);
    speakerOn = false;
    // The tone ends with every GRAB: the moment to show what it drew.
    PresentUpdate(false);
}

void ResetSpeaker() {
    speakerOn = false;
    speakerHz = 0;
    speakerStarts = 0;
}

}  // namespace tilmak::pc
