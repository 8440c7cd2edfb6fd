// DOS file names on the host: '\' separates folders, and a name that does
// not exist as spelled is matched case-insensitively, folder by folder.
#pragma once
#include <string>

namespace tilmak::pc {

// The host path of a DOS name to be read; the name as spelled (with '/')
// when no match exists.
std::string HostPath(const std::string& dosname);
bool FileExists(const std::string& dosname);

// What lies at a host path, symbolic links followed. Told by stat alone:
// nothing is opened, so no FIFO is waited on and no device touched.
enum class FileKind { Missing, Regular, Folder, Other };
// what: for Other, a few words saying what it is ("a named pipe (FIFO)").
FileKind KindOf(const std::string& host, std::string* what = nullptr);

// Where a name relative to the working folder leaves it through its ".."
// parts ('\' and '/' both separate them). Lexically: a ".." above the
// folder the name starts in. Physically too, for a ".." that the system
// takes elsewhere than the name says (behind a folder that is a symbolic
// link): when the folder it reaches exists and lies outside the working
// folder. Links the name ends in, or passes through without "..", are the
// project's own and not followed here.
struct Climb {
    bool out = false;
    std::string upto;      // the name up to the ".." that leaves, as spelled
    std::string reached;   // for a physical climb, the folder the system reaches
};
Climb ClimbOut(const std::string& dosname);

}  // namespace tilmak::pc
