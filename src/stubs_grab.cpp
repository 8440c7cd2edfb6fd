// Placeholders until the primitives, tile grabber and munging land; their author deletes this file.
#include "grab/grabbers.h"
#include "grab/primitives.h"
#include "output/munge.h"
namespace tilmak {
// Each macro expands to a whole empty function, its digit the number of parameters. The types have
// to match the declarations in the headers: a differing list would define another overload and
// leave the declared function undefined at link time.
#define GRAB5(n) void n(int16_t, int16_t, int16_t, int16_t, uint32_t) {}
#define GRAB6(n) void n(int16_t, int16_t, int16_t, int16_t, uint32_t, int16_t) {}
#define BLIT4(n) void n(int16_t, int16_t, int16_t, int16_t) {}
#define BLIT6(n) void n(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
#define BUF5(n) void n(int16_t, int16_t, int16_t, int16_t, const uint8_t*) {}
// No semicolons are needed, as each use is already a complete definition.
GRAB5(DoGrab) GRAB6(DoMGrab) BLIT4(DoBlit) BLIT6(DoMBlit)
GRAB5(CGAgrab) GRAB6(CGAMgrab) BLIT4(DoCGAblit) BLIT6(DoCGAMblit) BUF5(CGAblit) BUF5(CGAMblit)
GRAB5(EGAgrab) GRAB6(EGAMgrab) BLIT4(DoEGAblit) BLIT6(DoEGAMblit) BUF5(EGAblit) BUF5(EGAMblit)
GRAB5(VGAgrab) GRAB6(VGAMgrab) BLIT4(DoVGAblit) BLIT6(DoVGAMblit) BUF5(VGAblit) BUF5(VGAMblit)
void GrabTile(grabtype) {}
int16_t CheckSparse(int16_t, int16_t) { return 0; }
void VL_MungePic(uint8_t*, uint16_t, uint16_t) {}
}  // namespace tilmak
