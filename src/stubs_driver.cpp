// Placeholders until the start-up and interpreter modules land; their author deletes this file.
#include "common/stop.h"
#include "driver/script.h"
#include "driver/startup.h"
#include "platform/dosname.h"
namespace tilmak {
void ResetData() {}
void FindType(const char*) {}
void LoadKeyword(const char*, int16_t) {}
void RunScript() { ExitProgram(1); }
int TilmakMain(int, char**) { return 1; }
void ResetAll() {}
}  // namespace tilmak
namespace tilmak::pc {
std::string HostPath(const std::string& n) { return n; }
bool FileExists(const std::string&) { return false; }
}  // namespace tilmak::pc
