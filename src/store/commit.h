// The package replaced in one step. While the output stage writes it, every
// file of the package goes under a temporary name beside its own (the name
// with NEWSUFFIX); only when all are complete are they renamed into place,
// the header last, so the folder holds the whole older package or the whole
// new one. A lock on the folder keeps a second run out of it. The lock file
// holds the list of renames while they are made: the next run to start
// finishes a list that a killed run left.
#pragma once
#include <string>

namespace tilmak {

inline constexpr const char* NEWSUFFIX = ".tilmak-new";
inline constexpr const char* LOCKNAME = "TILMAK.LCK";

// Start-up, before any file is deleted or written: takes the lock of the
// current folder, finishes the renames a killed run listed and removes the
// temporary package files of runs that stopped before. Returns the message
// to stop with, empty when the run may go on. A folder that cannot be locked
// because no file can be created in it (or its file system has no locks) is
// used unlocked, as it was before there were locks.
std::string LockFolder();
// Another run holds the folder: this one must delete nothing in it.
bool FolderTaken();
// Frees the lock and removes the lock file, unless it still lists renames.
void UnlockFolder();

// Where output file name goes: in the --out folder when one is given, else
// in the current one. The package's own names (in its object modules) stay
// the names without folder.
std::string OutPath(const std::string& name);
// The path made absolute and normal; as given when that fails.
std::string AbsolutePath(const std::string& name);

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
// (errout) when one cannot be. Each one put in place is recorded
// (core/runfiles.h).
void CommitPackage(const std::string& last);
// Removes the staged files; the older package stays as it was.
void DiscardPackage();

// A file of this build's own (the dependency file, the summary) written
// whole or not at all: under a temporary name, then renamed over name.
// 0, or the errno of what failed.
int WriteWhole(const std::string& name, const std::string& text);

// No lock, nothing staged (for tests).
void ResetCommit();

}  // namespace tilmak
