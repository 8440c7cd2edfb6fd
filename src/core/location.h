// Where the run is in its script, for the located errors and the warnings
// on standard error. The interpreter fills it line by line, the grabbers name
// the item they are cutting; the stop path and Warn read it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tilmak {

struct ScriptPlace {
    std::string script;      // the script's name as given
    int line = 0;            // the line being carried out, from 1; 0 outside any line
    std::string text;        // that line as read, without its line end
    int loadLine = 0;        // the line of the last LOAD, 0 before any
    std::string screen;      // the files that LOAD read, quoted
    bool grabbing = false;   // a GRAB line is being carried out
    std::string item;        // the slot, character or rectangle being cut
    bool atEnd = false;      // the script has ended without its END
};
inline ScriptPlace place;

inline bool warningsOn = true;   // --warnings=no turns them off
inline int warningsFound = 0;    // warnings of the run, shown or not
inline bool strictRun = false;   // --strict: every warning stops the run
// Standard error is the very terminal the display is drawn on: lines there
// would scroll it and hide row 24, so they are held until the terminal is
// given back (2> a file has them at once). The console's installer sets it.
inline bool errorOnDisplay = false;
// The held lines, written once the drawn display is gone (ConsoleShutdown).
void WriteHeldDiagnostics();

// The item being cut, for a stop while it is: "slot 12", the rectangle in
// pixels of the screen.
void SetItem(const std::string& what, int32_t x, int32_t y, int32_t w, int32_t h);

// A new script line: the item and the GRAB of the line before are done.
void EnterLine(int line, std::string_view text);

// What a stop prints on standard error: "SCRIPT:LINE: error: ..." with the
// line, the item and the screen it came from; outside any line
// "tilmak: error: ..." and the hint, if one is given.
void ReportStop(std::string_view message, std::string_view hint = {});

// The stop the run ended with, as ReportStop was given it (one line), and
// the script line it was at; for the summary of the run.
struct StopRecord {
    bool stopped = false;
    std::string message;
    int line = 0;          // 0 outside any line
    std::string text;      // that line
};
inline StopRecord lastStop;

// "SCRIPT:LINE: warning: ..." and the line; with --strict the run stops there.
void Warn(const std::string& message);
// "SCRIPT:LINE: note: ..." (outside any line "tilmak: note: ..."): what was
// taken as meant but may surprise. No warning, so never a stop;
// --warnings=no leaves it out too.
void Note(const std::string& message);
// "tilmak: warning: ..." about the run, not the script (a module missing):
// held like the others, never a stop.
void WarnRun(const std::string& message);

// The names that become symbols of the .H and .EQU files. A picture's,
// masked picture's and sprite's get the suffix PIC, PICM or SPR, a lump's
// the two symbols NAME_LUMP_START and NAME_LUMP_END; an EXTERN's is bare.
enum class NameKind : uint8_t { PIC, PICM, SPRITE, EXTERN, LUMP };

// What the header sources make of a name as the script gave it.
struct NameVerdict {
    enum Outcome : uint8_t {
        ASIS,       // the symbol is the name (with its suffix) as written
        WARNING,    // it differs from what was written, or may clash: the message says how
        UNUSABLE,   // no C or assembler symbol: the message says why, a stop
    } outcome = ASIS;
    std::string symbol;    // the symbol the .H holds (a lump's _LUMP_START one)
    std::string message;   // the warning or the stop, without its place
    std::string hint;      // what the stop adds as a note
};

// `name` as the scan stored it (a lump's: its whole argument, which its
// entry cuts to 19 characters); `before`: what the scan passed over to
// reach it (blanks and commas there are separators). The names the .H and
// .EQU define themselves, the assembler's reserved words and C's own
// macros are unusable; a table or bit array the run may not have is left
// to CheckFixedName.
NameVerdict JudgeName(NameKind kind, std::string_view name, std::string_view before = {});

// The name as the header sources write it, without the blanks and tabs at
// its end where the suffix follows them (an EXTERN name's end stays, it
// does no harm there).
std::string HeaderText(NameKind kind, std::string_view name);

// JudgeName for the line being carried out: a stop there, or a warning; the
// symbol is then recorded with its line, and one an earlier line already
// gave stops the run, with that line as a note.
void ClaimName(NameKind kind, std::string_view name, std::string_view before = {});

// The .H defines `symbol` itself (a table or bit array of this run, what it
// is): a name recorded with that symbol stops the run at its line.
void CheckFixedName(std::string_view symbol, std::string_view what);

void ResetPlace();

}  // namespace tilmak
