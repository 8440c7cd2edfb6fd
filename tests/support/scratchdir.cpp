/*
 * Gives each TempDir its own uniquely named folder and resolves the names passed to its methods
 * against it. ScratchDir adds a change of the working directory, which belongs to the whole
 * process, so nested objects must end in reverse order. The free functions at the end take names
 * relative to that directory.
 */
#include "support/scratchdir.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tilmak::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tilmak-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    // mkdtemp replaces the six X in place, so it needs a writable buffer ending in a zero byte.
    buf.push_back(0);
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    path_ = buf.data();
}

TempDir::~TempDir() {
    // With an error code remove_all reports a failure there instead of throwing an exception out
    // of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
    fs::path p = fs::path(path_) / name;
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

void TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    Write(name, std::string(bytes.begin(), bytes.end()));
}

bool TempDir::Exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(fs::path(path_) / name, ec);
}

std::vector<uint8_t> TempDir::Read(const std::string& name) const {
    std::ifstream f(fs::path(path_) / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string TempDir::ReadText(const std::string& name) const {
    std::vector<uint8_t> b = Read(name);
    return std::string(b.begin(), b.end());
}

std::vector<std::string> TempDir::Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    // A directory iterator gives no particular order; sorting lets tests compare the whole list.
    // Subfolders are listed by name too, but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

// The base has made the folder by now, and previous_ is taken before the body changes directory.
ScratchDir::ScratchDir() : previous_(fs::current_path().string()) { fs::current_path(path()); }

// This body runs before the base destructor, so the process has left the folder when it is
// removed.
ScratchDir::~ScratchDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

std::string ReadWholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool PathExists(const std::string& name) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as present here, while
    // TempDir::Exists follows it and says false.
    return fs::exists(fs::symlink_status(name, ec));
}

}  // namespace tilmak::test
