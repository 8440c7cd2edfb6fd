// A shell command run to its end, for the tests that run the built tools.
#pragma once
#include <string>

namespace tilmak::test {

struct Ran {
    int status;        // the exit status; -1 when the command did not exit
    std::string out;   // its standard output
};

Ran Shell(const std::string& cmd);

}  // namespace tilmak::test
