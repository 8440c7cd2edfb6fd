#include "platform/speaker.h"

#include "platform/presenter.h"

namespace tilmak::pc {

void SpeakerOn(int hz) {
    speakerOn = true;
    speakerHz = hz;
    speakerStarts++;
    PresentSpeaker(true, hz);
}

void SpeakerOff() {
    if (speakerOn) PresentSpeaker(false, 0);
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
