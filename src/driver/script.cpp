// The script interpreter: reads the script line by line, keeps the section
// type, the lumps and the external data files, and hands every LOAD, GRAB
// and END to the module that does the work.
#include "core/state.h"
#include "driver/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/location.h"
#include "core/runfiles.h"
#include "core/number.h"
#include "core/settings.h"
#include "core/stop.h"
#include "driver/pause.h"
#include "grab/grabbers.h"
#include "grab/primitives.h"
#include "huffman/huffman.h"
#include "output/finish.h"
#include "platform/dosname.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "screen/lbmload.h"
#include "store/databuffer.h"

namespace tilmak {
namespace {

const char* const NOEND = "You didn't put an END at the end of your script!";
// The output names hold four characters of extension (EGAGRAPH.ABCD in a
// 14-byte name); a longer one is refused here, before anything is grabbed.
constexpr size_t EXTLEN = MAXEXT;

// The reader's memory between calls: a lone LF or CR is handed out as CR,
// then LF.
int lastRaw = -1;
bool pendingLF = false;
int linesRead = 0;   // whole lines, up to their line feed
bool started = false;      // the first byte of the file is behind
bool bomSkipped = false;   // the file began with a UTF-8 byte order mark
bool endedByCR = false;    // the line read last ended in a lone CR
bool crNoted = false;      // the note on lone CRs is given once

constexpr int BOM[3] = {0xEF, 0xBB, 0xBF};

// A byte order mark opens the file: passed over. Otherwise back to the start.
bool SkipBOM() {
    for (int b : BOM)
        if (std::getc(scriptfile) != b) {
            std::fseek(scriptfile, 0, SEEK_SET);
            return false;
        }
    return true;
}

// A CR just read ends a line of its own unless an LF follows it; CR CR LF
// stays one line end with a CR before it, as it always was.
bool LoneCR() {
    const int a = std::getc(scriptfile);
    if (a != '\r') {
        if (a != EOF) std::ungetc(a, scriptfile);
        return a != '\n';
    }
    const long at = std::ftell(scriptfile);
    const int b = std::getc(scriptfile);
    if (at < 0 || std::fseek(scriptfile, at - 1, SEEK_SET) != 0) {
        if (b != EOF) std::ungetc(b, scriptfile);
        std::ungetc(a, scriptfile);
    }
    return b != '\n';
}

int NextScriptByte() {
    if (pendingLF) {
        pendingLF = false;
        return '\n';
    }
    int c = std::getc(scriptfile);
    if (!started) {
        started = true;
        if (c == BOM[0]) {
            std::ungetc(c, scriptfile);
            bomSkipped = SkipBOM();
            c = std::getc(scriptfile);
        }
    }
    if ((c == '\n' && lastRaw != '\r') || (c == '\r' && LoneCR())) {
        endedByCR = c == '\r';
        lastRaw = '\n';
        pendingLF = true;
        return '\r';
    }
    lastRaw = c;
    return c;
}

[[noreturn]] void StopAtEnd() {
    place.atEnd = true;
    errout(NOEND);
}

bool Keyword(const char* word) { return std::strncmp(string, word, std::strlen(word)) == 0; }

// The argument at a fixed column (counted from 1); an empty text when the
// line ends before it, so nothing behind the line is read.
const char* ColumnOf(const char* line, size_t column) {
    size_t n = std::strlen(line);
    return n >= column - 1 ? line + column - 1 : line + n;
}
const char* Column(size_t column) { return ColumnOf(string, column); }

void UpperCase(char* s) {
    for (; *s; s++)
        if (*s >= 'a' && *s <= 'z') *s = char(*s - 'a' + 'A');
}

bool NameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool NameEnd(char c) { return c == 0 || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

void DoBegin() {
    begin = 1;
    std::string e = Column(7);
    size_t cut = e.find_first_of("\r\n");
    if (cut != std::string::npos) e.erase(cut);
    // The extension becomes part of every output file name.
    if (e.size() > EXTLEN)
        errout("The extension '" + e + "' on the BEGIN line is longer than " + std::to_string(EXTLEN) +
               " characters!");
    for (unsigned char c : e)
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c))
            errout("The extension '" + e + "' on the BEGIN line can't be part of a file name!");
    std::memset(ext, 0, sizeof ext);
    std::memcpy(ext, e.data(), e.size());
}

// The names are read in the working folder: a ".." of a name may not lead
// out of it, where the project's package would take in any file.
void CheckInsideProject(const std::string& name, const std::string& file) {
    const pc::Climb climb = pc::ClimbOut(file);
    if (!climb.out) return;
    std::error_code ec;
    const std::string home = std::filesystem::current_path(ec).string();
    const std::string where = (ec ? std::string("the working folder") : "'" + home + "'") +
                              ", the folder the script's names are read in";
    errout("The EXTERN file '" + file + "' of '" + name + "' climbs out of the project folder!",
           climb.reached.empty()
               ? "'" + climb.upto + "' lies above " + where + "; keep the file inside it (a symbolic link in it will do)"
               : "'" + climb.upto + "' is '" + climb.reached + "' by the symbolic link it goes up through, outside " +
                     where + "; name the file without going up through a link");
}

void DoExtern() {
    const char* p = Column(7);
    while (*p && !NameStart(*p)) p++;
    if (!*p) errout("EXTERN needs a name and a file: EXTERN <name>,<file>!");
    const char* q = p;
    while (!NameEnd(*q)) q++;
    std::string name(p, q);
    const char* f = *q ? q + 1 : q;
    while (*f && !NameStart(*f)) f++;
    if (!*f) errout("The EXTERN line for '" + name + "' names no file!");
    const char* g = f;
    while (!NameEnd(*g)) g++;
    std::string file(f, g);

    if (name.size() >= size_t(NAMELEN))
        errout("The EXTERN name '" + name + "' is longer than " + std::to_string(NAMELEN - 1) + " characters!");
    if (file.size() >= size_t(NAMELEN))
        errout("The EXTERN file name '" + file + "' is longer than " + std::to_string(NAMELEN - 1) +
               " characters!");
    ClaimName(NameKind::EXTERN, name, std::string(Column(8) < p ? Column(8) : p, p));   // what came before the name
    // Every EXTERN takes a file name and a symbol; the file names run out first.
    if (NumMisc >= MAXMISCFILES)
        errout("You can't have more than " + std::to_string(MAXMISCFILES) + " EXTERN files in a script!");

    std::memset(NameEntry(MiscNames, NumMisc), 0, NAMELEN);
    std::memcpy(NameEntry(MiscNames, NumMisc), name.data(), name.size());
    std::memset(NameEntry(MiscFNames, NumMisc), 0, NAMELEN);
    std::memcpy(NameEntry(MiscFNames, NumMisc), file.data(), file.size());

    CheckInsideProject(name, file);
    if (!pc::FileExists(file)) {
        StopIfNotAFile("The external file '" + file + "'", file, "data file", "an EXTERN file");
        errout("The external file '" + file + "' cannot be found!");
    }

    // Opened without waiting, and looked at before it is read: a FIFO put
    // under the name since would hold the run for a writer.
    std::string host = pc::HostPath(file);
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) errout("The external file '" + file + "' cannot be found!");
        errout("The external file '" + file + "' can't be read!", std::strerror(err));
    }
    struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
    } closing{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) errout("The external file '" + file + "' can't be read!", std::strerror(errno));
    if (!S_ISREG(st.st_mode)) {
        StopIfNotAFile("The external file '" + file + "'", file, "data file", "an EXTERN file");
        errout("The external file '" + file + "' is not a regular file!");
    }
    // The output stage codes the whole file through its work buffer, so a
    // larger one could never be packed; say so before any grabbing.
    const uintmax_t length = uintmax_t(st.st_size);
    if (length > uintmax_t(compbufmax))
        errout("The external file '" + file + "' is too large to read! The limit is " +
               std::to_string(compbufmax) + " bytes.");
    if (length > 0) {
        std::vector<uint8_t> block;
        try {
            block.resize(size_t(length));
        } catch (const std::bad_alloc&) {
            errout("The external file '" + file + "' is too large to read!");
        }
        // O_NONBLOCK changes nothing in the reads of a regular file.
        size_t got = 0;
        while (got < block.size()) {
            const ssize_t n = ::read(fd, block.data() + got, block.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) errout("The external file '" + file + "' can't be read!", std::strerror(errno));
            if (n == 0) break;
            got += size_t(n);
        }
        if (got != block.size()) errout("The external file '" + file + "' can't be read!");
        SettleAppend();   // the counts are the writer's until then
        CountBytes(block.data(), uint32_t(length));
    }
    RecordInput(host);
    NumMisc++;
}

void DoLump() {
    if (lumpactive)
        errout(std::string("You tried to start a LUMP before ending the current lump ") +
               &ChunkNames[size_t(whichchunk) * LUMPNAMELEN] + "!");
    if (whichchunk >= MAXLUMPS)
        errout("You can't have more than " + std::to_string(MAXLUMPS) + " LUMPs in a script!");
    char* name = &ChunkNames[size_t(whichchunk) * LUMPNAMELEN];
    std::strncpy(name, Column(6), LUMPNAMELEN - 1);
    name[LUMPNAMELEN - 1] = 0;
    ClaimName(NameKind::LUMP, std::string_view(Column(6), std::strcspn(Column(6), "\r\n")));
    ChunkType[whichchunk] = newtype[type];
    ChunkStart[whichchunk] = int16_t(Data[ChunkType[whichchunk]].num);
    lumpactive = 1;
}

void DoEndLump() {
    if (!lumpactive) errout("You can't ENDLUMP when one isn't started!");
    ChunkEnd[whichchunk] = int16_t(Data[ChunkType[whichchunk]].num - 1);
    whichchunk++;
    lumpactive = 0;
}

bool MaskedTile(grabtype t) {
    const KindStruct& k = datakinds[newtype[t]];
    return k.masked && k.tile;
}

// The grabbers cut from the loaded screens; a GRAB before any LOAD has none.
void CheckScreen() {
    if (lbmscreen.empty()) errout(std::string("You haven't loaded a screen for ") + typelist[type] + " yet!");
}

void GrabKeyword(int16_t& grabbed) {
    place.grabbing = true;
    pc::SpeakerOn(1500);
    switch (type) {
    case FONTTYPE:
    case FONTMTYPE:
        // The font grabber reads the mask screen for FONTM.
        if (type == FONTMTYPE && maskscreen.empty()) errout("You haven't loaded a mask screen for FONTM yet!");
        CheckScreen();
        GrabFont(type);
        break;
    case PICTYPE:
    case PICMTYPE:
        if (type == PICMTYPE && maskscreen.empty()) errout("You haven't loaded a mask screen for PICM yet!");
        CheckScreen();
        GrabPics(type);
        break;
    case SPRITETYPE:
        if (maskscreen.empty()) errout("You haven't loaded a mask screen for SPRITES yet!");
        CheckScreen();
        GrabSprites();
        break;
    default:
        if (MaskedTile(type) && maskscreen.empty()) errout("You haven't loaded a mask screen for TILEM yet!");
        CheckScreen();
        pc::SpeakerOff();
        GrabTile(type);
        break;
    }
    grabbed++;
    pc::SpeakerOff();
}

// The next line, or piece of a long one, into line; its length.
size_t ReadLineInto(char* line, size_t size) {
    size_t n = 0;
    while (n < size - 1) {
        int c = NextScriptByte();
        if (c == EOF) break;
        line[n++] = char(c);
        if (c == '\n') break;
    }
    line[n] = 0;
    return n;
}

}  // namespace

bool ReadScriptLine() {
    endedByCR = false;
    size_t n = ReadLineInto(string, sizeof string);
    if (n == 0) return false;
    // A line longer than the buffer is read in pieces, each on its own line number.
    std::string_view text(string, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    EnterLine(linesRead + 1, text);
    if (bomSkipped) {
        bomSkipped = false;
        Note("the script begins with a UTF-8 byte order mark (EF BB BF); it is skipped");
    }
    if (endedByCR && !crNoted) {
        crNoted = true;
        Note("this line ends in a CR alone, as old Mac editors end lines; every lone CR is read as a line end");
    }
    if (string[n - 1] == '\n') linesRead++;
    return true;
}

bool LookupType(const char* word, grabtype* t, const char** name) {
    static const struct {
        const char* word;
        grabtype t;
    } table[] = {{"FONTM", FONTMTYPE},     {"FONT", FONTTYPE},       {"TILE8M", TILE8MTYPE},
                 {"TILE8", TILE8TYPE},     {"ALT8M", ALT8MTYPE},     {"ALT8", ALT8TYPE},
                 {"TILE16M", TILE16MTYPE}, {"TILE16", TILE16TYPE},   {"ALT16M", ALT16MTYPE},
                 {"ALT16", ALT16TYPE},     {"TILE32M", TILE32MTYPE}, {"TILE32", TILE32TYPE},
                 {"ALT32M", ALT32MTYPE},   {"ALT32", ALT32TYPE},     {"PICM", PICMTYPE},
                 {"PIC", PICTYPE},         {"SPRITES", SPRITETYPE}};
    for (const auto& e : table)
        if (std::strncmp(word, e.word, std::strlen(e.word)) == 0) {
            *t = e.t;
            if (name) *name = e.word;
            return true;
        }
    return false;
}

void FindType(const char* word) {
    if (!LookupType(word, &type)) errout(std::string("YOU CAN'T 'START ") + word + "'!");
}

std::vector<ComingLoad> PeekNextLoads(bool inSection, size_t most) {
    std::vector<ComingLoad> found;
    if (!scriptfile || most == 0) return found;
    const long at = std::ftell(scriptfile);
    if (at < 0) return found;
    const int raw = lastRaw;
    const bool lf = pendingLF, begun = started;
    const bool failed = std::ferror(scriptfile) != 0;
    grabtype kind = type;
    char line[sizeof string];
    // The interpreter's two loops, their keywords in its order.
    while (found.size() < most && ReadLineInto(line, sizeof line)) {
        UpperCase(line);
        auto is = [&](const char* word) { return std::strncmp(line, word, std::strlen(word)) == 0; };
        if (inSection) {
            if (is("LOAD")) {
                found.push_back({ColumnOf(line, 6), kind});
                continue;
            }
            if (is("ENDLUMP") || (!is("START") && !is("END"))) continue;
            inSection = false;   // the line is the top level's again
        }
        if (is("BEGIN") || is("FRAC") || is("SHIFTS")) continue;
        if (is("START")) {
            if (!LookupType(ColumnOf(line, 7), &kind)) break;
            inSection = true;
        } else if (is("END")) {
            break;
        }
    }
    std::fseek(scriptfile, at, SEEK_SET);
    lastRaw = raw;
    pendingLF = lf;
    started = begun;
    if (!failed) std::clearerr(scriptfile);
    return found;
}

std::vector<LineAhead> LinesAhead() {
    std::vector<LineAhead> lines;
    if (!scriptfile) return lines;
    const long at = std::ftell(scriptfile);
    if (at < 0) return lines;
    const int raw = lastRaw;
    const bool lf = pendingLF, begun = started, cr = endedByCR;
    const bool failed = std::ferror(scriptfile) != 0;
    int number = linesRead;
    char line[sizeof string];
    while (size_t n = ReadLineInto(line, sizeof line)) {
        std::string_view text(line, n);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        lines.push_back({number + 1, std::string(text)});
        if (line[n - 1] == '\n') number++;
    }
    std::fseek(scriptfile, at, SEEK_SET);
    lastRaw = raw;
    pendingLF = lf;
    started = begun;
    endedByCR = cr;
    if (!failed) std::clearerr(scriptfile);
    return lines;
}

void RunScript() {
    int16_t grabbed = 0;
    place.script = scriptname;
    UseWriterThread(RunThreads() > 1);
    ReadNextLoadAhead(false);
    for (;;) {
        // Top level: until a START line opens a section.
        for (;;) {
            if (gotstr)
                gotstr = 0;
            else if (!ReadScriptLine())
                StopAtEnd();
            else
                CheckScriptLine(false);
            if (!end && std::strchr(string, 0x1A)) errout(NOEND);
            UpperCase(string);
            if (Keyword("BEGIN")) {
                DoBegin();
            } else if (Keyword("FRAC")) {
                frac = ReadNumber<int16_t>(Column(6));
            } else if (Keyword("SHIFTS")) {
                shifts = ReadNumber<int16_t>(Column(8));
            } else if (Keyword("START")) {
                if (!begin) errout("You must first BEGIN!");
                grabbed = 0;
                FindType(Column(7));
                SkipToStart = 0;
                break;
            } else {
                if (Keyword("END")) FinishUp();
                if (Keyword("EXTERN")) DoExtern();
            }
        }
        offset = 0;
        pc::Key key;
        if (pc::KeyWaiting(&key)) pc::ReadKey();

        // Inside a section: until a START or END line, handled again above.
        for (;;) {
            if (!ReadScriptLine()) StopAtEnd();
            CheckScriptLine(true);
            UpperCase(string);
            if (Keyword("EXTERN")) DoExtern();
            if (Keyword("FRAC")) {
                frac = ReadNumber<int16_t>(Column(6));
            } else if (Keyword("LOAD")) {
                LoadKeyword(Column(6), grabbed);
                place.loadLine = place.line;
                place.screen = "'" + screenfile.name + "'";
                if (!maskfile.name.empty() && maskfile.name != screenfile.name)
                    place.screen += " and '" + maskfile.name + "'";
                globalmaxh = globaly = globalx = 0;
            } else if (Keyword("LUMP")) {
                DoLump();
            } else if (Keyword("SHIFTS")) {
                shifts = ReadNumber<int16_t>(Column(8));
            } else if (Keyword("ENDLUMP")) {
                DoEndLump();
            } else if (Keyword("GRAB")) {
                GrabKeyword(grabbed);
            } else if (Keyword("START") || Keyword("END")) {
                FlushData();
                if (Keyword("END")) end = 1;
                gotstr = 1;
                break;
            }
        }
        if (!fastgrab && grabbed > 0) ScreenPause();
        KeyCheck(false);
    }
}

void ResetScript() {
    end = gotstr = 0;
    if (scriptfile) std::fclose(scriptfile);
    scriptfile = nullptr;
    lastRaw = -1;
    pendingLF = false;
    linesRead = 0;
    started = bomSkipped = endedByCR = crNoted = false;
    ResetLoadAhead();
}

}  // namespace tilmak
