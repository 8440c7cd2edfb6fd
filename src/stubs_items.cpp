// Placeholders until the header sources and object modules land; their author deletes this file.
#include "output/headers.h"
namespace tilmak {
void CreateHeaders() {}
void CreateOBJs() {}
}  // namespace tilmak
