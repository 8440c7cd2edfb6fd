// The PC's display adapter: memory at B800h and A000h, the EGA/VGA
// sequencer and graphics controller registers the program writes, the DAC,
// and the BIOS mode set. Presenters (window, snapshots, terminal) only read it.
#pragma once
#include <cstdint>
#include <vector>

namespace tilmak::pc {

// Segment B800h: CGA mode 04h (banks at 0 and 2000h) and colour text memory.
inline uint8_t segB800[0x8000];
// Segment A000h in the planar modes: four 64 KB planes.
inline uint8_t planes[4][0x10000];
// Segment A000h in mode 13h: linear.
inline uint8_t vgaLinear[0x10000];
// The 256 colour registers, 6 bits per component.
inline uint8_t dac[256][3];
// The colours the BIOS loads at a mode 13h set (6 bits per component).
extern const uint8_t (&defaultDAC)[256][3];

inline int biosMode = 3;          // current BIOS video mode
inline uint8_t seqMapMask = 0x0F; // sequencer index 2
inline uint8_t gcReadMap = 0;     // graphics controller index 4
inline uint8_t gcMode = 0;        // graphics controller index 5
inline uint32_t displayChanges = 0;  // bumped by every write, for presenters

void SetBiosMode(int mode);       // 03h, 04h, 0Dh, 13h; clears memory as the BIOS does
void OutSequencer(uint8_t index, uint8_t value);   // ports 3C4h/3C5h
void OutGraphics(uint8_t index, uint8_t value);    // ports 3CEh/3CFh

// Segment A000h as the CPU sees it in the current mode.
void WriteA000(uint32_t off, uint8_t value);
uint8_t ReadA000(uint32_t off);
void FillA000(uint32_t off, uint8_t value, uint32_t count);
// Segment B800h.
void WriteB800(uint32_t off, uint8_t value);
uint8_t ReadB800(uint32_t off);
void FillB800(uint32_t off, uint8_t value, uint32_t count);

// INT 10h AX=1012h: load count colour registers from 3 bytes each.
void LoadDAC(int first, int count, const uint8_t* table);

// What LOAD does to the graphics display before a screen is grabbed:
// ClearGraphics blanks it (CGA 16384 bytes at B800h; EGA write mode 0, map
// mask 0Fh, 8000 bytes at A000h; VGA 64000 bytes). PaintMaskBackground
// paints the background of a masked section from the pseudo-random r
// (0..32767): CGA AAh everywhere; EGA the whole screen in colour
// 1 + r*15/32768 through the map mask, which is returned (ScreenColor);
// VGA 16 bands of 12 lines in the colours c..c+15, c = (1 + r*13/32768)*16,
// the last 8 lines left alone. Other formats do nothing and return 0.
void ClearGraphics(char format);
int16_t PaintMaskBackground(char format, uint16_t r);
// The value PaintMaskBackground returns, without the painting.
int16_t MaskBackgroundColour(char format, uint16_t r);

// The CGA mode 04h default palette (black, cyan, magenta, white) and the 16
// EGA/text colours, as 0xRRGGBB.
extern const uint32_t cgaPalette[4];
extern const uint32_t egaPalette[16];

// The current graphics display as 320x200 0xRRGGBB pixels (graphics modes
// only; in text mode the result is empty).
std::vector<uint32_t> DisplayToRGB();

// Back to the power-on state (for tests).
void ResetDisplay();

}  // namespace tilmak::pc
