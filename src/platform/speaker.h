// The PC speaker. Silent by default; its state is observable.
#pragma once

namespace tilmak::pc {

inline bool speakerOn = false;
inline int speakerHz = 0;

void SpeakerOn(int hz);
void SpeakerOff();

}  // namespace tilmak::pc
