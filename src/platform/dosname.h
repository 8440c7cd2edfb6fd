// DOS file names on the host: '\' separates folders, and a name that does
// not exist as spelled is matched case-insensitively, folder by folder.
#pragma once
#include <string>

namespace tilmak::pc {

// The host path of a DOS name to be read; the name as spelled (with '/')
// when no match exists.
std::string HostPath(const std::string& dosname);
bool FileExists(const std::string& dosname);

}  // namespace tilmak::pc
