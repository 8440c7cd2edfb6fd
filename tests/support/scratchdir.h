// Temporary folders of the tests: every one a test makes comes from here.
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

// A TempDir that is the working directory while the object lives, for code
// that runs in this process and names its files relative to it.
class ScratchDir : public TempDir {
public:
    ScratchDir();
    ~ScratchDir();

private:
    std::string previous_;
};

// Whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& name);
void WriteWholeFile(const std::string& name, const std::string& bytes);
bool PathExists(const std::string& name);

}  // namespace tilmak::test
