// The script interpreter and the state only it keeps.
#pragma once
#include <cstdint>
#include <cstdio>

namespace tilmak {

inline int16_t end = 0;
inline int16_t gotstr = 0;

inline FILE* scriptfile = nullptr;

// Reads the next line into string as the DOS program read it: at most 79
// bytes, up to and with the line feed; a lone LF is taken as CR LF. False
// at the end of the file.
bool ReadScriptLine();

// The interpreter's own state back to its start (closes the script file).
void ResetScript();

// The warnings about the line just read (place.text), at the top level or
// inside a section.
void CheckScriptLine(bool inSection);

void FindType(const char* word);
void LoadKeyword(const char* name, int16_t grabbed);
[[noreturn]] void RunScript();  // the interpreter loop; ends only through FinishUp or a stop

}  // namespace tilmak
