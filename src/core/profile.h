// Phase times for people who tune the program: with the environment
// variable TILMAK_PROFILE set (to anything but "" or "0"), a run that ends
// prints how long each phase took on standard error. Off, it costs a test.
#pragma once

namespace tilmak {

bool Profiling();
double ProfileNow();   // seconds since the process started
// The phase that ends now: the time since the last phase ended.
void ProfilePhase(const char* name);
// Time spent inside the current phase on one part of its work, summed.
void ProfileAdd(const char* name, double seconds);
// The lines "tilmak: profile: NAME SECONDS s", in the order first seen,
// the parts after their phase; then the whole run. Nothing when off.
void ProfileReport();
void ResetProfile();

}  // namespace tilmak
