/*
 * Reads the command's output to end of file before pclose collects the status, so a long output
 * cannot block the command.
 */
#include "support/shell.h"

#include <sys/wait.h>

#include <cstdio>

namespace tilmak::test {

Ran Shell(const std::string& cmd) {
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return {-1, ""};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int st = pclose(f);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

}  // namespace tilmak::test
