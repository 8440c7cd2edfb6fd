/*
 * Turns the run's place in its script into located diagnostics, and guards the symbols that script
 * names become in the .H and .EQU files. ReportStop, Warn and Note build their text from the
 * shared `place` and hand it to Emit, which prints it or holds it while the display is drawn.
 * ClaimName gets a verdict from JudgeName, stops or warns on it, then compares the symbol with
 * `claims` and records it. A name must be claimed before its item joins its table, because the
 * table's count at that moment becomes the claim's entry number.
 */
#include "core/location.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "core/kinds.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "platform/presenter.h"

namespace tilmak {
namespace {

// Lines held while the display is drawn on standard error's terminal; the
// first MAXHELD are kept, the rest only counted.
constexpr size_t MAXHELD = 500;
// Each entry is one whole message with its line ends. Located puts the message, the quoted script
// line and the item note into one string, so MAXHELD counts messages and not lines.
std::vector<std::string> held;
size_t heldDropped = 0;

// The text comes by value because 0 bytes are replaced in place. Each becomes two characters, so
// the search goes on at at + 2, which never lies past the new end.
void Emit(std::string text) {
    // A 0 byte of a quoted line would end the text there, and its line end
    // with it; it is shown as \0.
    for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 2))
        text.replace(at, 1, "\\0");
    if (errorOnDisplay) {
        if (held.size() < MAXHELD) held.push_back(text);
        else heldDropped++;
        return;
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Messages made for row 24 hold line breaks; a diagnostic is one line.
std::string OneLine(std::string_view message) {
    // A line break and all white space after it shrink to one blank at most: "Can't open\r\n  FOO"
    // becomes "Can't open FOO".
    std::string s;
    for (size_t i = 0; i < message.size(); i++) {
        char c = message[i];
        if (c != '\r' && c != '\n') {
            s += c;
            continue;
        }
        while (i + 1 < message.size() && std::isspace(static_cast<unsigned char>(message[i + 1]))) i++;
        // next is 0 at the end of the message. Punctuation gets no blank before it, so "done\r\n."
        // becomes "done."; neither does the start of the text, nor a place that already has a
        // blank.
        char next = i + 1 < message.size() ? message[i + 1] : 0;
        if (next && !std::ispunct(static_cast<unsigned char>(next)) && !s.empty() && s.back() != ' ') s += ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Where(int line) { return place.script + ":" + std::to_string(line) + ": "; }

// A stop about two lines (a name given twice) names the earlier one in a note.
struct EarlierLine {
    // 0 means there is no earlier line to name. ClaimName fills the record just before it calls
    // errout, and ReportStop clears it after use, so the note can't attach itself to a later stop.
    int line = 0;
    std::string text, note;
} earlier;

// At the script's end there is no line to quote, so the script's name alone leads the message.
// Every part ends with its own line break, so ReportStop can append further notes directly.
std::string Located(const char* kind, std::string_view message) {
    if (place.atEnd) return place.script + ": " + kind + ": " + OneLine(message) + "\n";
    std::string s = Where(place.line) + kind + ": " + OneLine(message) + "\n" + place.text + "\n";
    if (!place.item.empty()) s += Where(place.line) + "note: " + place.item + "\n";
    return s;
}

}  // namespace

// The second corner is the last pixel inside the item: x = 16 with w = 8 is shown as 16 to 23.
void SetItem(const std::string& what, int32_t x, int32_t y, int32_t w, int32_t h) {
    place.item = what + ": pixels (" + std::to_string(x) + "," + std::to_string(y) + ")-(" +
                 std::to_string(x + w - 1) + "," + std::to_string(y + h - 1) + ")";
}

// loadLine and screen are left as they are, because a GRAB may cut from a LOAD on an earlier line
// and ReportStop names that line.
void EnterLine(int line, std::string_view text) {
    place.line = line;
    place.text = text;
    place.grabbing = false;
    place.item.clear();
}

void ReportStop(std::string_view message, std::string_view hint) {
    pc::BeforeShowing();
    lastStop = StopRecord{true, OneLine(message), place.atEnd ? 0 : place.line, place.atEnd ? std::string() : place.text};
    std::string s;
    if (place.line > 0 || place.atEnd) {
        s = Located("error", message);
        // The LOAD is worth a note only for a stop during a GRAB, and only if it stands on another
        // line; otherwise the quoted line shows it already.
        if (place.grabbing && place.loadLine > 0 && place.loadLine != place.line)
            s += Where(place.loadLine) + "note: LOAD read " + place.screen + " here\n";
        if (earlier.line > 0) s += Where(earlier.line) + "note: " + earlier.note + "\n" + earlier.text + "\n";
        if (!hint.empty()) s += Where(place.line) + "note: " + std::string(hint) + "\n";
    } else {
        s = "tilmak: error: " + OneLine(message) + "\n";
        if (!hint.empty()) s += "tilmak: note: " + std::string(hint) + "\n";
    }
    earlier = EarlierLine{};
    Emit(s);
}

void Note(const std::string& message) {
    pc::BeforeShowing();
    if (!warningsOn) return;
    Emit((place.line > 0 ? Where(place.line) : std::string("tilmak: ")) + "note: " + OneLine(message) + "\n");
}

// Looks at neither warningsOn nor strictRun and leaves warningsFound alone, so --warnings=no
// doesn't silence it.
void WarnRun(const std::string& message) { Emit("tilmak: warning: " + OneLine(message) + "\n"); }

void Warn(const std::string& message) {
    pc::BeforeShowing();
    // The count and the --strict test come before warningsOn is looked at, so --strict stops the
    // run even where --warnings=no would hide the text.
    warningsFound++;
    if (strictRun) errout(message + " (--strict)");
    if (!warningsOn) return;
    Emit(Located("warning", message));
}

// ---- Names of the header sources -------------------------------------------

namespace {

struct NameForm {
    const char* word;     // the kind as the script's sections and messages call it
    const char* suffix;   // what the .H adds to the name
    int own;              // the data kind whose table the .H defines beside it; -1 none
};
// Form indexes this by NameKind, so the rows must keep the order of its enumerators. The LUMP
// suffix must go on ending in _START, which ClaimName cuts off by length.
constexpr NameForm nameforms[] = {
    {"PIC", "PIC", PICDATA},          {"PICM", "PICM", PICMDATA}, {"SPRITE", "SPR", SPRITEDATA},
    {"EXTERN", "", -1},               {"LUMP", "_LUMP_START", -1},
};
const NameForm& Form(NameKind kind) { return nameforms[int(kind)]; }

// The counts and first chunks of the header sources, in both spellings of
// the last ones, and the enumeration's end: there in every run.
bool AlwaysFixed(std::string_view symbol) {
    for (const char* s : {"ENUMEND", "NUMCHUNKS", "NUMEXTERNS", "NUMEXTERN", "STARTEXTERNS", "STARTEXTERN"})
        if (symbol == s) return true;
    // Takes both names from every row, such as NUMPICS and STARTPICS, so a kind added to datakinds
    // is covered without a change here.
    for (const KindStruct& k : datakinds)
        if (symbol == k.numsym || symbol == k.startsym) return true;
    return false;
}

// The assembler's own words, which no name of the .EQU can be: registers,
// the 8086 to 80486 and 80387 instructions, and the directives, types and
// operators that MASM 5.1 and TASM reserve alike.
constexpr std::string_view ASMWORDS[] = {
    "AH", "AL", "AX", "BH", "BL", "BP", "BX", "CH", "CL", "CR0", "CR2", "CR3", "CR4", "CS", "CX", "DH", "DI",
    "DL", "DR0", "DR1", "DR2", "DR3", "DR6", "DR7", "DS", "DX", "EAX", "EBP", "EBX", "ECX", "EDI", "EDX", "ES",
    "ESI", "ESP", "FS", "GS", "SI", "SP", "SS", "ST", "TR3", "TR4", "TR5", "TR6", "TR7",
    "AAA", "AAD", "AAM", "AAS", "ADC", "ADD", "AND", "ARPL", "BOUND", "BSF", "BSR", "BSWAP", "BT", "BTC", "BTR",
    "BTS", "CALL", "CBW", "CDQ", "CLC", "CLD", "CLI", "CLTS", "CMC", "CMP", "CMPS", "CMPSB", "CMPSD", "CMPSW",
    "CMPXCHG", "CWD", "CWDE", "DAA", "DAS", "DEC", "DIV", "ENTER", "ESC", "HLT", "IDIV", "IMUL", "IN", "INC",
    "INS", "INSB", "INSD", "INSW", "INT", "INTO", "INVD", "INVLPG", "IRET", "IRETD", "JA", "JAE", "JB", "JBE",
    "JC", "JCXZ", "JE", "JECXZ", "JG", "JGE", "JL", "JLE", "JMP", "JNA", "JNAE", "JNB", "JNBE", "JNC", "JNE",
    "JNG", "JNGE", "JNL", "JNLE", "JNO", "JNP", "JNS", "JNZ", "JO", "JP", "JPE", "JPO", "JS", "JZ", "LAHF",
    "LAR", "LDS", "LEA", "LEAVE", "LES", "LFS", "LGDT", "LGS", "LIDT", "LLDT", "LMSW", "LOCK", "LODS", "LODSB",
    "LODSD", "LODSW", "LOOP", "LOOPE", "LOOPNE", "LOOPNZ", "LOOPZ", "LSL", "LSS", "LTR", "MOV", "MOVS", "MOVSB",
    "MOVSD", "MOVSW", "MOVSX", "MOVZX", "MUL", "NEG", "NOP", "NOT", "OR", "OUT", "OUTS", "OUTSB", "OUTSD",
    "OUTSW", "POP", "POPA", "POPAD", "POPF", "POPFD", "PUSH", "PUSHA", "PUSHAD", "PUSHF", "PUSHFD", "RCL", "RCR",
    "REP", "REPE", "REPNE", "REPNZ", "REPZ", "RET", "RETF", "RETN", "ROL", "ROR", "SAHF", "SAL", "SAR", "SBB",
    "SCAS", "SCASB", "SCASD", "SCASW", "SETA", "SETAE", "SETB", "SETBE", "SETC", "SETE", "SETG", "SETGE", "SETL",
    "SETLE", "SETNA", "SETNAE", "SETNB", "SETNBE", "SETNC", "SETNE", "SETNG", "SETNGE", "SETNL", "SETNLE",
    "SETNO", "SETNP", "SETNS", "SETNZ", "SETO", "SETP", "SETPE", "SETPO", "SETS", "SETZ", "SGDT", "SHL", "SHLD",
    "SHR", "SHRD", "SIDT", "SLDT", "SMSW", "STC", "STD", "STI", "STOS", "STOSB", "STOSD", "STOSW", "STR", "SUB",
    "TEST", "VERR", "VERW", "WAIT", "WBINVD", "XADD", "XCHG", "XLAT", "XLATB", "XOR",
    "F2XM1", "FABS", "FADD", "FADDP", "FBLD", "FBSTP", "FCHS", "FCLEX", "FCOM", "FCOMP", "FCOMPP", "FCOS",
    "FDECSTP", "FDISI", "FDIV", "FDIVP", "FDIVR", "FDIVRP", "FENI", "FFREE", "FIADD", "FICOM", "FICOMP",
    "FIDIV", "FIDIVR", "FILD", "FIMUL", "FINCSTP", "FINIT", "FIST", "FISTP", "FISUB", "FISUBR", "FLD", "FLD1",
    "FLDCW", "FLDENV", "FLDL2E", "FLDL2T", "FLDLG2", "FLDLN2", "FLDPI", "FLDZ", "FMUL", "FMULP", "FNCLEX",
    "FNDISI", "FNENI", "FNINIT", "FNOP", "FNSAVE", "FNSTCW", "FNSTENV", "FNSTSW", "FPATAN", "FPREM", "FPREM1",
    "FPTAN", "FRNDINT", "FRSTOR", "FSAVE", "FSCALE", "FSETPM", "FSIN", "FSINCOS", "FSQRT", "FST", "FSTCW",
    "FSTENV", "FSTP", "FSTSW", "FSUB", "FSUBP", "FSUBR", "FSUBRP", "FTST", "FUCOM", "FUCOMP", "FUCOMPP", "FWAIT",
    "FXAM", "FXCH", "FXTRACT", "FYL2X", "FYL2XP1",
    "ALIGN", "ASSUME", "COMM", "COMMENT", "DB", "DD", "DF", "DOSSEG", "DQ", "DT", "DW", "ELSE", "END", "ENDIF",
    "ENDM", "ENDP", "ENDS", "EQU", "EVEN", "EXITM", "EXTRN", "GROUP", "IF", "IF1", "IF2", "IFB", "IFDEF",
    "IFDIF", "IFE", "IFIDN", "IFNB", "IFNDEF", "INCLUDE", "INCLUDELIB", "IRP", "IRPC", "LABEL", "LOCAL",
    "MACRO", "NAME", "ORG", "PAGE", "PROC", "PUBLIC", "PURGE", "RECORD", "REPT", "SEGMENT", "STRUC", "SUBTTL",
    "TITLE", "BYTE", "WORD", "DWORD", "FWORD", "QWORD", "TBYTE", "DUP", "EQ", "GE", "GT", "HIGH", "LE",
    "LENGTH", "LOW", "LT", "MASK", "MOD", "NE", "NEAR", "FAR", "OFFSET", "PTR", "SEG", "SHORT", "SIZE", "THIS",
    "TYPE", "WIDTH",
};

// What MASM 6 reserves besides: a warning, since other assemblers take them.
constexpr std::string_view MASM6WORDS[] = {
    "ADDR", "ALIAS", "BASIC", "C", "CATSTR", "ECHO", "ELSEIF", "ELSEIF1", "ELSEIF2", "ELSEIFB", "ELSEIFDEF",
    "ELSEIFDIF", "ELSEIFDIFI", "ELSEIFE", "ELSEIFIDN", "ELSEIFIDNI", "ELSEIFNB", "ELSEIFNDEF", "EXTERN",
    "EXTERNDEF", "FAR16", "FAR32", "FLAT", "FOR", "FORC", "FORTRAN", "GOTO", "HIGHWORD", "IFDIFI", "IFIDNI",
    "INSTR", "INVOKE", "LENGTHOF", "LOWWORD", "LROFFSET", "NEAR16", "NEAR32", "OPATTR", "OPTION", "PASCAL",
    "POPCONTEXT", "PROTO", "PUSHCONTEXT", "REAL10", "REAL4", "REAL8", "REPEAT", "SBYTE", "SDWORD", "SIZEOF",
    "SIZESTR", "STDCALL", "STRUCT", "SUBSTR", "SUBTITLE", "SWORD", "SYSCALL", "TEXTEQU", "TYPEDEF", "UNION",
    "VARARG", "WHILE",
};

// The macros every C compiler defines in every file.
constexpr std::string_view CMACROS[] = {"__DATE__", "__FILE__", "__LINE__", "__STDC__",
                                        "__STDC_HOSTED__", "__STDC_VERSION__", "__TIME__"};

// Only a whole word matches: AX is in the assembler's list, AXPIC is not.
template <size_t N>
bool Among(const std::string_view (&words)[N], std::string_view w) {
    return std::find(std::begin(words), std::end(words), w) != std::end(words);
}

// The ranges are spelled out because isalnum depends on the locale; here a byte from 0x80 up never
// passes.
bool SymbolChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string Shown(unsigned char c) {
    if (c == ' ') return "a blank";
    if (c == '\t') return "a tab";
    if (c > ' ' && c < 0x7F) return std::string("'") + char(c) + "'";
    char b[24];
    std::snprintf(b, sizeof b, "the byte 0x%02X", unsigned(c));
    return b;
}

// The result is a view into s and must not outlive the text behind it. If s holds nothing but
// characters of set, the result is empty; past that test the second search is sure to find one.
std::string_view Trimmed(std::string_view s, const char* set) {
    const size_t a = s.find_first_not_of(set);
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(set) - a + 1);
}

// What a lump's entry keeps of its argument.
std::string_view Stored(NameKind kind, std::string_view name) {
    return kind == NameKind::LUMP ? name.substr(0, size_t(LUMPNAMELEN - 1)) : name;
}

// Every symbol the header sources will hold, with the line that gave it.
// A claim belongs to an entry of its kind's name table, and counts while
// the table holds that entry: a grab that stopped never added its item.
struct Claim {
    NameKind kind;
    // The index the item will have in its kind's table, which is the table's count when the claim
    // is made.
    int entry;
    std::string name;     // as stored
    std::string symbol;
    int line;
    std::string text;
};
// A LUMP has two rows here, one for each of its symbols; the other kinds have one.
std::vector<Claim> claims;

// The entries a kind's table holds; the next one is the one to be claimed.
int Entries(NameKind kind) {
    switch (kind) {
    case NameKind::PIC: return Data[PICDATA].num;
    case NameKind::PICM: return Data[PICMDATA].num;
    case NameKind::SPRITE: return Data[SPRITEDATA].num;
    case NameKind::EXTERN: return NumMisc;
    // An active lump counts as an entry on top of whichchunk: with whichchunk at 2 the next entry
    // is 3 while lumpactive is set, and 2 otherwise.
    case NameKind::LUMP: return whichchunk + (lumpactive ? 1 : 0);
    }
    return 0;
}

void DropStaleClaims() {
    // With three pictures in the table a new claim gets entry 3. Once the picture is added the
    // count is 4 and the claim stays; if it never was, 3 >= 3 drops the claim and its symbol is
    // free again.
    std::erase_if(claims, [](const Claim& c) { return c.entry >= Entries(c.kind); });
}

std::string Named(NameKind kind, std::string_view name) {
    if (name.empty()) return std::string("the ") + Form(kind).word + " without a name";
    return std::string("the ") + Form(kind).word + " name '" + std::string(name) + "'";
}

}  // namespace

std::string HeaderText(NameKind kind, std::string_view name) {
    // With a suffix to follow, "BOX " has to lose its blank, or the header would read "BOX PIC".
    // Blanks at the front stay; JudgeName trims those itself.
    if (kind != NameKind::EXTERN)
        while (!name.empty() && Blank(name.back())) name.remove_suffix(1);
    return std::string(name);
}

// Only judges: it prints nothing and records nothing. The first reason that makes a name unusable
// returns at once, while reasons for a warning are gathered into one message.
NameVerdict JudgeName(NameKind kind, std::string_view name, std::string_view before) {
    const NameForm& f = Form(kind);
    const std::string_view stored = Stored(kind, name);
    const std::string written = HeaderText(kind, stored);
    // Blanks before a lump's name and after an EXTERN's stand apart from
    // the symbol in both files.
    const std::string core(Trimmed(written, " \t"));
    NameVerdict v;
    v.symbol = core + f.suffix;
    if (core.empty()) {
        // A nameless picture or sprite still yields a symbol, its bare suffix, so this is a
        // warning and not a stop. For an EXTERN or a LUMP the verdict stays ASIS without a
        // message.
        if (kind == NameKind::PIC || kind == NameKind::PICM || kind == NameKind::SPRITE) {
            v.outcome = NameVerdict::WARNING;
            v.message = std::string("the ") + f.word + " has no name; the header names it " + f.suffix;
        }
        return v;
    }
    // Fills v and returns a copy of it, so each test below can end the function in one statement.
    auto unusable = [&](std::string why, std::string hint) {
        v.outcome = NameVerdict::UNUSABLE;
        v.message = Named(kind, stored) + why;
        v.hint = std::move(hint);
        return v;
    };
    // The first bad character gives the reason, but the hint looks for a semicolon anywhere: "BOX
    // ;big" is refused for its blank and still gets the advice about notes.
    for (unsigned char c : core)
        if (!SymbolChar(c))
            return unusable(" holds " + Shown(c) + ", which no C or assembler symbol can hold",
                            core.find(';') != std::string::npos
                                ? "a note after a command becomes part of it: put notes on a line of their own"
                                : "");
    // The suffix is no help, since it goes at the end: 3DBOX would give 3DBOXPIC.
    if (core[0] >= '0' && core[0] <= '9')
        return unusable(std::string(" begins with '") + core[0] +
                            "', and no C or assembler symbol can begin with a digit",
                        "");
    // Looks only at the table of the name's own kind: a picture called STRUCT gives STRUCTPIC and
    // is refused. An EXTERN called STRUCTPIC passes here and is left to CheckFixedName.
    const bool ownTable = f.own >= 0 && std::any_of(std::begin(specialchunks), std::end(specialchunks), [&](auto& s) {
                              return s.kind == f.own && v.symbol == s.symbol;
                          });
    if (AlwaysFixed(v.symbol) || ownTable)
        return unusable(" gives " + v.symbol + ", a name the .H and .EQU define themselves", "give it another name");
    // The symbol is tested with its suffix, so an EXTERN called AX is refused while a picture of
    // that name becomes AXPIC and passes.
    if (Among(ASMWORDS, v.symbol))
        return unusable(" is a reserved word of the assembler, which the .EQU can't define", "give it another name");
    if (Among(CMACROS, v.symbol))
        return unusable(" is a macro every C compiler defines, which the .H can't define", "give it another name");

    // From here on the name is usable. Each difference between the script's spelling and the
    // header's goes into this list, so one warning can report several.
    std::vector<std::string> changes;
    const std::string_view passed = Trimmed(before, " \t,");
    if (!passed.empty())
        changes.push_back("'" + std::string(passed) + "' before " + Named(kind, stored) +
                          " is left out (a name begins with a letter" +
                          (kind == NameKind::EXTERN ? " or '_'" : "") + ")");
    // Losing only blanks beyond the limit is not reported as a cut. In the else branch HeaderText
    // has removed something, so stored is not empty and its last character is a blank or a tab.
    // The else also keeps a cut name from being reported twice.
    if (Trimmed(name.substr(stored.size()), " \t").size())
        changes.push_back(Named(kind, Trimmed(name, " \t")) + " is cut to its first " +
                          std::to_string(LUMPNAMELEN - 1) + " characters");
    else if (written.size() < stored.size())
        changes.push_back(std::string("the ") + (stored.back() == '\t' ? "tab" : "blank") + " at the end of " +
                          Named(kind, stored) + " is left out");
    if (!changes.empty()) {
        v.outcome = NameVerdict::WARNING;
        for (size_t i = 0; i < changes.size(); i++) v.message += (i ? ", and " : "") + changes[i];
        v.message += ": the .H calls it " + v.symbol;
        if (kind == NameKind::LUMP) v.message += " and " + core + "_LUMP_END";
    }
    // This test and the next may add to a message begun above, hence the "; " they put in between.
    if (Among(MASM6WORDS, v.symbol)) {
        v.outcome = NameVerdict::WARNING;
        v.message += (v.message.empty() ? "" : "; ") + Named(kind, stored) +
                     " is a reserved word of MASM 6, whose .EQU would not assemble";
    }
    // For a name of one character compare sees a shorter string and finds no match.
    if (core.compare(0, 2, "__") == 0) {
        v.outcome = NameVerdict::WARNING;
        v.message += (v.message.empty() ? "" : "; ") + Named(kind, stored) +
                     " begins with two underscores, which C keeps for the compiler's own names: one of them "
                     "would take its place";
    }
    return v;
}

void ClaimName(NameKind kind, std::string_view name, std::string_view before) {
    const NameVerdict v = JudgeName(kind, name, before);
    // A stop here, or in Warn under --strict, comes before the symbol is recorded.
    if (v.outcome == NameVerdict::UNUSABLE) errout(v.message, v.hint);
    if (v.outcome == NameVerdict::WARNING) Warn(v.message);
    const std::string stored(Stored(kind, name));
    // Stale claims go first, or an item that never joined its table would keep its name taken.
    DropStaleClaims();
    std::vector<std::string> symbols{v.symbol};
    // 6 is the length of "_START": MUSIC_LUMP_START is cut to MUSIC_LUMP and becomes
    // MUSIC_LUMP_END.
    if (kind == NameKind::LUMP) symbols.push_back(v.symbol.substr(0, v.symbol.size() - 6) + "_END");
    // Symbols of all kinds are compared with each other: a picture FOO and an EXTERN FOOPIC both
    // give FOOPIC. Both symbols of a lump are checked before either is recorded.
    for (const std::string& symbol : symbols)
        for (const Claim& c : claims)
            if (c.symbol == symbol) {
                // Has to be filled before errout, since ReportStop takes the note and the earlier
                // line's text from it.
                earlier = EarlierLine{c.line, c.text, Named(c.kind, c.name) + " gives " + symbol + " here"};
                errout(Named(kind, stored) + " gives the .H " + symbol + " a second time: " + Named(c.kind, c.name) +
                           " on line " + std::to_string(c.line) + " gave it first",
                       "give one of them another name");
            }
    for (const std::string& symbol : symbols)
        claims.push_back({kind, Entries(kind), stored, symbol, place.line, place.text});
}

void CheckFixedName(std::string_view symbol, std::string_view what) {
    DropStaleClaims();
    for (const Claim& c : claims)
        if (c.symbol == symbol) {
            // Moves the place back to the line that gave the name, so that the stop quotes that
            // one and not the line the run has reached. It also clears the item and the GRAB,
            // whose notes would not belong there.
            EnterLine(c.line, c.text);
            errout(Named(c.kind, c.name) + " gives " + c.symbol + ", which the .H and .EQU define themselves for " +
                       std::string(what),
                   "give it another name");
        }
}

void WriteHeldDiagnostics() {
    for (const std::string& text : held) std::fputs(text.c_str(), stderr);
    if (heldDropped) std::fprintf(stderr, "tilmak: %zu more diagnostics left out\n", heldDropped);
    std::fflush(stderr);
    // Emptied once written, so a second call repeats nothing and later messages have the full room
    // again.
    held.clear();
    heldDropped = 0;
}

void ResetPlace() {
    place = ScriptPlace{};
    // Messages still held are dropped unwritten; WriteHeldDiagnostics has to run first if they are
    // to be seen. errorOnDisplay keeps its value through the reset.
    held.clear();
    heldDropped = 0;
    warningsOn = true;
    strictRun = false;
    warningsFound = 0;
    lastStop = StopRecord{};
    earlier = EarlierLine{};
    claims.clear();
}

}  // namespace tilmak
