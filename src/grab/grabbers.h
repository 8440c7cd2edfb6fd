// The four grabbers the script's GRAB line calls.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace tilmak {

void GrabTile(grabtype type);
int16_t CheckSparse(int16_t x, int16_t y);
void GrabFont(grabtype type);
uint8_t CharEdgeCheck(int16_t x, int16_t y);  // colour of a pixel of the loaded screen
void GrabPics(grabtype type);
void GrabSprites();

}  // namespace tilmak
