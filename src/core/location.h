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

// A name that becomes a symbol of the header sources (a lump, an EXTERN, a
// picture or a sprite): a warning when it holds what no C or assembler
// symbol can, or nothing at all (the header then has only the suffix).
void WarnName(const char* what, const std::string& name, const char* unnamed = nullptr);

void ResetPlace();

}  // namespace tilmak
