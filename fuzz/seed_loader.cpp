// fuzz_loader reads fuzz_unpack's input: the same sound packages seed it.
#include "seed_unpack.cpp"
