// The PC speaker. Silent by default; its state is observable, and a
// presenter that can sound (the window with --sound) is told the tone.
#pragma once

namespace tilmak::pc {

inline bool speakerOn = false;
inline int speakerHz = 0;
inline int speakerStarts = 0;   // tones started since the reset

void SpeakerOn(int hz);
void SpeakerOff();
void ResetSpeaker();

}  // namespace tilmak::pc
