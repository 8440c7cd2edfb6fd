// The package replaced in one step. While the output stage writes it, every
// file of the package goes under a temporary name beside its own (the name
// with NEWSUFFIX); only when all are complete are they renamed into place,
// the header last, so the folder holds the whole older package or the whole
// new one.
#pragma once
#include <string>

namespace tilmak {

inline constexpr const char* NEWSUFFIX = ".tilmak-new";

// From here to CommitPackage or DiscardPackage, NewName stages the files.
void BeginPackage();
// The name to write the new bytes of output file name to: its temporary name
// while the package is staged, else name itself.
std::string NewName(const std::string& name);
// The name to read the new bytes of output file name from.
std::string ReadNew(const std::string& name);
// A file name as messages show it: the output file a temporary name stands for.
std::string ShownName(const std::string& name);
// A folder stands where the file name is to go.
bool IsFolder(const std::string& name);
// Every staged file that was written into place, last the last; a stop
// (errout) when one cannot be.
void CommitPackage(const std::string& last);
// Removes the staged files; the older package stays as it was.
void DiscardPackage();

// Nothing staged (for tests).
void ResetCommit();

}  // namespace tilmak
