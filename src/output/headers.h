// The .H and .EQU header sources and the object modules.
#pragma once

namespace tilmak {

void CreateHeaders();
void CreateOBJs();

}  // namespace tilmak
