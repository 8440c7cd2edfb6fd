// The presenter the tests' main installs (quiet_main.cpp): plain lines on
// standard output, as the program writes them on a pipe. Nothing takes the
// terminal, no window opens, and there is no key source.
#pragma once
#include "presenter/plain.h"

namespace tilmak::test {

presenter::PlainLines& QuietLines();

}  // namespace tilmak::test
