// Placeholders until the font, picture and sprite grabbers land; their author deletes this file.
#include "grab/grabbers.h"
namespace tilmak {
void GrabFont(grabtype) {}
void GrabPics(grabtype) {}
void GrabSprites() {}
}  // namespace tilmak
#include "output/headers.h"
namespace tilmak {
void CreateHeaders() {}
void CreateOBJs() {}
}  // namespace tilmak
