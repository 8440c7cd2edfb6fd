// Placeholder until the output stage lands; its author deletes this file.
#include "common/stop.h"
#include "output/finish.h"
namespace tilmak {
void FinishUp() { ExitProgram(0); }
}  // namespace tilmak
