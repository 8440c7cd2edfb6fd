// The files a run read and the package files it wrote, for the dependency
// file, the summary and the watch. Whatever opens an input calls RecordInput
// with the name it opened, as found on disk.
#pragma once
#include <string>
#include <vector>

namespace tilmak {

// A file the run read: the script, a screen or mask screen, an external
// file, a palette. Recorded once, with what it was when read.
void RecordInput(const std::string& hostPath);
// The package files the run put in place, in the order of the package.
// Taken over without allocating: it comes after the renames, where nothing
// may fail.
void SetOutputFiles(std::vector<std::string>&& paths);

const std::vector<std::string>& InputFiles();
const std::vector<std::string>& OutputFiles();

// An input changed, appeared or went away since it was read.
bool InputsChanged();
bool IsInput(const std::string& hostPath);

void ResetRunFiles();

}  // namespace tilmak
