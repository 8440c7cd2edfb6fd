// The built tilmak started in a folder and left running, for tests that act
// while it runs: its standard input a pipe the test holds, standard output
// and error in files. The test can look whether it waits at a pause, send it
// keys and signals, and wait for its end.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/run_tilmak.h"

namespace tilmak::test {

class TilmakProcess {
public:
    // fileLimit >= 0 sets a file size limit (bytes) for the run. The stop
    // signals start with their default action, whatever the test's are.
    TilmakProcess(const std::string& dir, const std::vector<std::string>& args, long fileLimit = -1);
    ~TilmakProcess();   // kills it if it still runs
    TilmakProcess(const TilmakProcess&) = delete;
    TilmakProcess& operator=(const TilmakProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waiting for a key: polling its standard input (the only file it polls
    // when that is a pipe) or reading it.
    bool WaitingForKey() const;
    // One byte on its input, returning once it has been taken.
    bool SendKey(char key);
    void CloseInput();   // later pauses go on by themselves
    void Signal(int sig);
    // Has ended (without waiting).
    bool Ended();
    // Waits for the end, at most timeoutSeconds (then kills it); the exit
    // status, or -1 when a signal ended it (signal() tells which) or it timed out.
    int Wait(int timeoutSeconds = 60);
    int signal() const { return signal_; }
    std::string Out() const { return logs_.ReadText("out"); }
    std::string Err() const { return logs_.ReadText("err"); }

private:
    TempDir logs_;
    pid_t pid_ = -1;
    int input_ = -1;
    bool ended_ = false;
    int status_ = -1, signal_ = 0;
    void Reap(int wstatus);
};

// The message a stop prints is the last line of standard output.
std::string LastLine(const std::string& out);

}  // namespace tilmak::test
