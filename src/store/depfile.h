// The dependency file (--depfile=FILE) in the form make and ninja read: the
// package files a complete run put in place as targets, every file it read
// as prerequisites, and an empty rule for each of those, so a build does not
// stop on an input that a changed script no longer reads.
#pragma once
#include <string>
#include <vector>

namespace tilmak {

// Where --depfile= writes: a name without folder goes into the --out folder.
std::string DepfilePath();
// A name as make and ninja read it: blanks and '#' behind a backslash (the
// backslashes before a blank doubled), '$' doubled.
std::string DepEscape(const std::string& name);
// The whole file: targets as given, prerequisites made absolute, so the file
// holds for any folder the build runs in.
std::string DepfileText(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites);

// After the package is in place; a stop (errout) when it cannot be written.
void WriteDepfile();
// After a run that did not end with a package: an older file must not
// claim one.
void RemoveDepfile();

}  // namespace tilmak
