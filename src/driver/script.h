// The script interpreter and the state only it keeps.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/types.h"

namespace tilmak {

inline int16_t end = 0;
inline int16_t gotstr = 0;

inline FILE* scriptfile = nullptr;

// Reads the next line into string as the DOS program read it: at most 79
// bytes, up to and with the line feed; a lone LF or CR is taken as CR LF,
// and a UTF-8 byte order mark at the start is passed over. False at the end
// of the file.
bool ReadScriptLine();

// The interpreter's own state back to its start (closes the script file).
void ResetScript();

// The warnings about the line just read (place.text), at the top level or
// inside a section.
void CheckScriptLine(bool inSection);

void FindType(const char* word);
// The section type a START word names (and, given name, the section word it
// was read as); false for none.
bool LookupType(const char* word, grabtype* t, const char** name = nullptr);
void LoadKeyword(const char* name, int16_t grabbed);

// The lines of the script after the one read last, each with its number and
// without its line end, as the interpreter would read them on. The script is
// read to its end and put back where it was.
struct LineAhead {
    int line;
    std::string text;
};
std::vector<LineAhead> LinesAhead();

// The arguments of the next LOADs the interpreter will carry out from here
// (inside a section or at the top level), up to most of them, in their
// order, each with the section's type then. The script is read on and put
// back where it was.
struct ComingLoad {
    std::string arg;
    grabtype t;
};
std::vector<ComingLoad> PeekNextLoads(bool inSection, size_t most);
// With helper threads: the files of those LOADs read and decoded meanwhile.
void ReadNextLoadAhead(bool inSection);
void ResetLoadAhead();
[[noreturn]] void RunScript();  // the interpreter loop; ends only through FinishUp or a stop

}  // namespace tilmak
