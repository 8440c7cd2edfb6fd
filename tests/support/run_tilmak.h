// Running the built tilmak in a fresh folder, as a user would: files written
// into the folder first, arguments, bytes on standard input (Tab 9, Enter 13,
// Esc 27), standard output a pipe (never a terminal); then the exit status,
// what it printed and the files it left.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tilmak::test {

// A new empty folder under the system's temporary folder, removed with the
// object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The host path of a file in the folder ("art/titlee.lbm").
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file, creating its folders; a name may hold '/'.
    void Write(const std::string& name, const std::string& bytes) const;
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    bool Exists(const std::string& name) const;
    // The file's bytes; empty when it does not exist (check Exists).
    std::vector<uint8_t> Read(const std::string& name) const;
    std::string ReadText(const std::string& name) const;
    // The names of the files in the folder itself, sorted.
    std::vector<std::string> Files() const;

private:
    std::string path_;
};

struct RunResult {
    int status = -1;          // exit status; -1 when killed by a signal or timed out
    bool timedOut = false;
    std::string out;          // standard output
    std::string err;          // standard error
};

// Runs TILMAK_EXE in dir with the arguments (not counting the program name)
// and stdinBytes on standard input, which is then closed. The child gets no
// DISPLAY, so no window opens. It is killed after timeoutSeconds.
RunResult RunTilmak(const std::string& dir, const std::vector<std::string>& args,
                    const std::string& stdinBytes = "", int timeoutSeconds = 60);

}  // namespace tilmak::test
