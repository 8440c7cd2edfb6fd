// The C loader compiled as C++ for fuzz_loader, so that the fuzz build, which
// sets only a C++ compiler, instruments it like everything else.
extern "C" {
#include "tlkload.c"
}
