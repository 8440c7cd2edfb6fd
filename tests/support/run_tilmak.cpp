/*
 * Feeds a child process its input and gathers its two output streams in one poll loop, so that
 * neither side can block for good on a full pipe. The child puts three pipes on descriptors 0 to 2
 * and becomes the program, while the parent polls until both outputs reach end of file or the
 * deadline passes. Afterwards the child is reaped, and its standard error is searched for
 * sanitizer reports.
 */
#include "support/run_tilmak.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tilmak::test {

RunResult RunTilmak(const std::string& dir, const std::vector<std::string>& args, const std::string& stdinBytes,
                    int timeoutSeconds) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
    // The child may end before it has read all its input.
    signal(SIGPIPE, SIG_IGN);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The copies on 0 to 2 stay. If the child kept in[1], it would hold its own input open and
        // never read an end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // _exit leaves without running the exit handlers or flushing the stdio buffers inherited
        // from the test. A folder that cannot be entered shows as status 126, a failed exec as
        // 127.
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TILMAK_EXE));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TILMAK_EXE, argv.data());
        _exit(127);
    }
    // While the parent held out[1] or err[1], read could not return 0, and the loop would run to
    // the deadline.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A write to a full pipe now returns at once instead of blocking, so the loop can go on
    // draining the outputs.
    fcntl(in[1], F_SETFL, O_NONBLOCK);

    RunResult r;
    size_t written = 0;
    int inFd = in[1];
    if (stdinBytes.empty()) {
        close(inFd);
        inFd = -1;
    }
    int outFd = out[0], errFd = err[0];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (outFd >= 0 || errFd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int n = 0;
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (poll(fds, nfds_t(n), int(left.count())) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; i++) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                ssize_t w = write(inFd, stdinBytes.data() + written, stdinBytes.size() - written);
                if (w > 0) written += size_t(w);
                // Any error but a full pipe, such as EPIPE from a child that has closed its input,
                // drops the rest by counting it as written.
                if (w < 0 && errno != EAGAIN) written = stdinBytes.size();
                if (written == stdinBytes.size()) {
                    close(inFd);
                    inFd = -1;
                }
            } else {
                char buf[65536];
                ssize_t got = read(fds[i].fd, buf, sizeof buf);
                if (got > 0) {
                    (fds[i].fd == outFd ? r.out : r.err).append(buf, size_t(got));
                } else if (got == 0 || errno != EAGAIN) {
                    close(fds[i].fd);
                    (fds[i].fd == outFd ? outFd : errFd) = -1;
                }
            }
        }
    }
    for (int fd : {inFd, outFd, errFd})
        if (fd >= 0) close(fd);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A run that timed out keeps -1, even if the child exited just before the kill.
    if (!r.timedOut && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    // A sanitizer report ends the child with status 1, the status of every
    // fatal stop: a test that expects a stop would not see it.
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "})
        if (r.err.find(report) != std::string::npos)
            ADD_FAILURE() << "tilmak ran into a sanitizer report:\n" << r.err;
    return r;
}

}  // namespace tilmak::test
