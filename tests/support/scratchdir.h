// A fresh empty folder that is the working directory while the object lives.
#pragma once
#include <string>

namespace tilmak::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return dir_; }

private:
    std::string dir_;
    std::string previous_;
};

// Whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& name);
void WriteWholeFile(const std::string& name, const std::string& bytes);
bool PathExists(const std::string& name);

}  // namespace tilmak::test
