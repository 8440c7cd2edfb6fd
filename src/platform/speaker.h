// The PC speaker. Silent by default; its state is observable.
#pragma once

namespace tilmak::pc {

inline bool speakerOn = false;
inline int speakerHz = 0;
inline int speakerStarts = 0;   // tones started since the reset

void SpeakerOn(int hz);
void SpeakerOff();
void ResetSpeaker();

// Set by a sound presenter to play the tone.
inline void (*speakerHook)(bool on, int hz) = nullptr;

}  // namespace tilmak::pc
