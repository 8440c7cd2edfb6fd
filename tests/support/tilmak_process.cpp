/*
 * Starts the program with its output going to files, so it can print any amount without the test
 * reading along. Each check for the end goes through Ended, which polls waitpid and hands the wait
 * status to Reap. Once ended_ is set the process id is not used for signals or waits again, since
 * the system may give it to another process. WaitingForKey and SendKey work together: a key is
 * sent, and the next wait seen is then a new pause.
 */
#include "support/tilmak_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace tilmak::test {

using Clock = std::chrono::steady_clock;

TilmakProcess::TilmakProcess(const std::string& dir, const std::vector<std::string>& args, long fileLimit) {
    int in[2];
    if (pipe(in) != 0) throw std::runtime_error("pipe failed");
    ::signal(SIGPIPE, SIG_IGN);
    // The files lie in a folder of their own, so they do not appear among the files the program
    // leaves in dir.
    const std::string out = logs_ / "out", err = logs_ / "err";
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        if (fileLimit >= 0) {
            // Soft and hard limit are set alike and survive execv. They hold for every file the
            // child writes, its two logs included.
            rlimit r{rlim_t(fileLimit), rlim_t(fileLimit)};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        // A test run in the background would hand on an ignored SIGINT.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv = {const_cast<char*>(TILMAK_EXE)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TILMAK_EXE, argv.data());
        _exit(127);
    }
    close(in[0]);
    input_ = in[1];
}

TilmakProcess::~TilmakProcess() {
    CloseInput();
    // Ended comes first because a child that has finished still has to be reaped; after a kill,
    // Wait does that.
    if (!Ended()) {
        kill(pid_, SIGKILL);
        Wait();
    }
}

bool TilmakProcess::WaitingForKey() const {
    std::ifstream sc("/proc/" + std::to_string(pid_) + "/syscall");
    std::string line;
    std::getline(sc, line);
#if defined(__x86_64__)
    // The syscall file starts with the call's number and then its arguments in hex: 7 is poll on
    // x86-64, and "0 0x0 " is read on descriptor 0. A running process shows another text and falls
    // through to the next check.
    if (line.rfind("7 ", 0) == 0 || line.rfind("0 0x0 ", 0) == 0) return true;   // poll, read(0, ...)
#endif
    // On other processors, or when the first file tells nothing, the name of the kernel function
    // the process sleeps in decides.
    std::ifstream wc("/proc/" + std::to_string(pid_) + "/wchan");
    std::string wchan;
    std::getline(wc, wchan);
    return wchan.find("poll") != std::string::npos || wchan.find("pipe_read") != std::string::npos ||
           wchan == "pipe_wait";
}

bool TilmakProcess::SendKey(char key) {
    if (input_ < 0 || write(input_, &key, 1) != 1) return false;
    // Taken once the pipe is empty; the next wait is then the next pause.
    auto deadline = Clock::now() + std::chrono::seconds(60);
    // FIONREAD gives the bytes still unread in the pipe. Starting at 1 makes the loop ask at least
    // once.
    int left = 1;
    while (ioctl(input_, FIONREAD, &left) == 0 && left > 0 && Clock::now() < deadline && !Ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void TilmakProcess::CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void TilmakProcess::Signal(int sig) {
    if (!ended_) kill(pid_, sig);
}

void TilmakProcess::Reap(int wstatus) {
    ended_ = true;
    if (WIFEXITED(wstatus)) status_ = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) signal_ = WTERMSIG(wstatus);
    // The child has ended, so its log is complete, and since Reap runs once a report fails the
    // test only once.
    std::string err = Err();
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "})
        if (err.find(report) != std::string::npos) ADD_FAILURE() << "sanitizer report:\n" << err;
}

bool TilmakProcess::Ended() {
    if (ended_) return true;
    int wstatus = 0;
    // With WNOHANG waitpid returns 0 while the child runs, which leaves ended_ false.
    if (waitpid(pid_, &wstatus, WNOHANG) == pid_) Reap(wstatus);
    return ended_;
}

int TilmakProcess::Wait(int timeoutSeconds) {
    auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!Ended()) {
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            int wstatus = 0;
            while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
            }
            Reap(wstatus);
            // The child may have exited by itself between the last check and the kill; the result
            // is still that of a timeout.
            status_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return status_;
}

// Line ends at the back are dropped first, or "a\nb\r\n" would give an empty line instead of "b".
// Text without a line break is returned whole.
std::string LastLine(const std::string& out) {
    std::string s = out;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    size_t nl = s.find_last_of('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
}

}  // namespace tilmak::test
