// Start-up: the banner, the command line, the checks of the run settings, the
// tables whose size depends on them, the script file and the display; then
// the interpreter takes over and never returns.
#include "driver/startup.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/profile.h"
#include "core/console.h"
#include "core/location.h"
#include "core/number.h"
#include "core/runfiles.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "core/tmpfiles.h"
#include "driver/script.h"
#include "driver/summary.h"
#include "driver/watch.h"
#include "grab/items.h"
#include "grab/primitives.h"
#include "huffman/huffman.h"
#include "output/finish.h"
#include "platform/display.h"
#include "platform/dosname.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "screen/lbmload.h"
#include "screen/readahead.h"
#include "store/commit.h"
#include "store/databuffer.h"
#include "store/depfile.h"
#include "store/xms.h"

namespace tilmak {
namespace {

constexpr size_t NAMEFIELD = 64;   // path and scriptname, with their terminating 0

const char* const BANNER =
    "TILMAK v" TILMAK_VERSION " - the graphics grabber for CGA, EGA and VGA games\n\r";

void Usage() {
    StdPrintf("Expected format: TILMAK <format> [options] <filename>\n");
    StdPrintf("<format>\t= -E for EGA, -V for VGA graphics mode, -C for CGA.\n");
    StdPrintf("<options>\t= -NS for No Stacking of graphics while displaying\n");
    StdPrintf("\t\t= -OFF for turning graphics display off\n");
    StdPrintf("\t\t= -F for FastGrab (no keypress per screen)\n");
    StdPrintf("\t\t= -NUM=<value> to specify a larger offset array if\n");
    StdPrintf("\t\t  you happen to have more than %d objects combined.\n", DEFAULT_OBJECTS);
    StdPrintf("\t\t= -L to leave all .TMP files intact after compression\n");
    StdPrintf("\t\t= -T8 to compress TILE8/Ms individually\n");
    StdPrintf("\t\t= -OBJ to generate a linkable .OBJ header file\n");
    StdPrintf("\t\t= -BIT to generate a packed-bit array for all\n");
    StdPrintf("\t\t  foreground tiles that don't need a mask.\n");
    StdPrintf("\t\t= -PATH=<string> to specify a pathname where\n");
    StdPrintf("\t\t  the .LBM screens can be found. Only for loading.\n");
    StdPrintf("\t\t= -4 to generate 4-byte chunk offsets, instead of 3.\n");
    StdPrintf("\t\t= -HUGE to grab EGA 640x350 graphics\n");
    StdPrintf("\t\t= -PICS=<value> to grab more than %d PIC/Ms\n", DEFAULT_PICS);
    StdPrintf("\t\t= -X to munge VGA PIC/Ms and SPRITEs\n");
    StdPrintf("<filename>\t= filename of the TILMAK Script File\n");
}

void Extensions() {
    StdPrintf("\nOptions of this build (two dashes; never taken as a script name):\n");
    StdPrintf("\t--help\t\t= this text (also -h, -? or /? as the only word)\n");
    StdPrintf("\t--version\t= the version of this build\n");
    StdPrintf("\t--xms=<KB>\t= extended memory of the built-in XMS driver,\n");
    StdPrintf("\t\t\t  0 for no driver (default and most %d)\n", XMSMAXKB);
    StdPrintf("\t--no-window\t= never open a window for the graphics display\n");
    StdPrintf("\t--snapshots=<dir> = save the graphics display as PNG files in <dir>\n");
    StdPrintf("\t--sound\t\t= let the speaker sound\n");
    StdPrintf("\t--palette=<file> = the VGA colours that RGB PNG screens are matched to\n");
    StdPrintf("\t--threads=<N>\t= threads to use, 1 for one (default: the CPUs it may use)\n");
    StdPrintf("\t--strict\t= stop at the first warning about the script\n");
    StdPrintf("\t--warnings=no\t= no warnings about the script on standard error\n");
    StdPrintf("\t--out=<dir>\t= write the package files into <dir>\n");
    StdPrintf("\t--depfile=<file> = what the package was made from, for make\n");
    StdPrintf("\t--summary=<file> = the result of the run as JSON\n");
    StdPrintf("\t--watch\t\t= run again whenever a file the run read changes\n");
    StdPrintf("\t--no-sync\t= don't wait for the disk to keep the package (throw-away builds)\n");
}

// The words that begin with "--": what they asked for, and the first fault.
struct LongOptions {
    bool help = false;
    bool version = false;
    std::string fault;
};

bool LongIs(const std::string& word, const char* name) {
    size_t n = std::strlen(name);
    if (word.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(word[i])) != name[i]) return false;
    return true;
}

LongOptions ReadLongOptions(int argc, char** argv) {
    LongOptions lo;
    for (int i = 1; i < argc; i++) {
        std::string w = argv[i];
        if (w.compare(0, 2, "--") != 0) continue;
        std::string fault;
        if (LongIs(w, "--help") && w.size() == 6) {
            lo.help = true;
        } else if (LongIs(w, "--version") && w.size() == 9) {
            lo.version = true;
        } else if (LongIs(w, "--no-window") && w.size() == 11) {
            noWindow = true;
        } else if (LongIs(w, "--sound") && w.size() == 7) {
            soundOn = true;
        } else if (LongIs(w, "--strict") && w.size() == 8) {
            strictRun = true;
        } else if (LongIs(w, "--warnings=no") && w.size() == 13) {
            warningsOn = false;
        } else if (LongIs(w, "--warnings=yes") && w.size() == 14) {
            warningsOn = true;
        } else if (LongIs(w, "--xms=")) {
            std::string v = w.substr(6);
            bool ok = !v.empty() && v.size() <= 7 && v.find_first_not_of("0123456789") == std::string::npos;
            long kb = ok ? std::strtol(v.c_str(), nullptr, 10) : -1;
            if (ok && kb <= XMSMAXKB)
                xmsFreeKB = int32_t(kb);
            else
                fault = "The option " + w + " needs a number of KB from 0 to " + std::to_string(XMSMAXKB) + "!";
        } else if (LongIs(w, "--threads=")) {
            std::string v = w.substr(10);
            bool ok = !v.empty() && v.size() <= 3 && v.find_first_not_of("0123456789") == std::string::npos;
            long n = ok ? std::strtol(v.c_str(), nullptr, 10) : 0;
            if (n >= 1 && n <= THREADSMAX)
                threadCount = int(n);
            else
                fault = "The option " + w + " needs a number of threads from 1 to " + std::to_string(THREADSMAX) + "!";
        } else if (LongIs(w, "--watch") && w.size() == 7) {
            watchMode = true;
        } else if (LongIs(w, "--no-sync") && w.size() == 9) {
            syncWrites = false;
        } else if (LongIs(w, "--out=")) {
            std::string v = w.substr(6);
            while (v.size() > 1 && v.back() == '/') v.pop_back();
            if (v.empty())
                fault = "The option --out= needs the name of a folder!";
            else
                outDir = v;
        } else if (LongIs(w, "--depfile=") || LongIs(w, "--summary=")) {
            std::string v = w.substr(10);
            if (v.empty())
                fault = "The option " + w + " needs the name of a file!";
            else
                (LongIs(w, "--depfile=") ? depFile : summaryFile) = v;
        } else if (LongIs(w, "--palette=")) {
            std::string v = w.substr(10);
            if (v.empty())
                fault = "The option --palette= needs the name of a palette file!";
            else
                paletteFile = v;
        } else if (LongIs(w, "--snapshots=")) {
            std::string v = w.substr(12);
            if (v.empty())
                fault = "The option --snapshots= needs the name of a folder!";
            else
                snapshotDir = v;
        } else {
            fault = "I don't know the option " + w + "! (--help lists them all)";
        }
        if (!fault.empty() && lo.fault.empty()) lo.fault = fault;
    }
    return lo;
}

// The words a user types for help out of habit. Alone they are the only
// word, which no run could take (it names no adapter or no script), so they
// change nothing that worked; beside other words they keep their meaning as
// option words (the script H).
bool IsHelpWord(const std::string& word) {
    if (word.size() < 2 || (word[0] != '-' && word[0] != '/')) return false;
    std::string w = word.substr(1);
    for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
    return w == "H" || w == "?" || w == "HELP";
}

// Why the script could not be opened, in words a new user can act on.
std::string OpeningHint(const std::string& host, std::error_code& ec) {
    if (scriptname.empty()) return "no script named: give the script's file name after the options";
    if (std::filesystem::is_directory(host, ec)) return "'" + scriptname + "' is a folder, not a script";
    if (!std::filesystem::exists(host, ec))
        return "there is no file '" + scriptname + "' (every word that is no option is taken as the script's name)";
    return "'" + scriptname + "' can't be read";
}

// How far start-up got: a run (no usage or --help text) gets a summary; a
// run whose options were taken is watched.
bool runBegun = false;
bool optionsTaken = false;

template <class T>
bool Take(std::vector<T>& table, uint64_t count) {
    uint64_t bytes = count * sizeof(T);
    if (bytes == 0 || bytes > startmemmax) return false;
    try {
        table.assign(size_t(count), T{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The options as read: the adapter they name, gmode set; what no run can
// take stops here.
const AdapterStruct& CheckOptions() {
    const AdapterStruct* adapter = FindAdapter(format);
    if (!adapter)
        errout("The graphics type can ONLY be CGA,EGA or VGA!\n", "give -C, -E or -V; tilmak --help lists every option");
    gmode = adapter->gmode;
    if (gmode != VGA && munge) errout("Can't munge non-VGA graphics!\n");
    if (noshow) fastgrab = 1;

    // Both names lived in 64-byte fields; nothing longer could be opened.
    if (scriptname.size() >= NAMEFIELD)
        errout("The script name '" + scriptname + "' is longer than " + std::to_string(NAMEFIELD - 1) +
               " characters!");
    if (path.size() >= NAMEFIELD)
        errout("The -PATH= value '" + path.substr(0, path.size() - 1) + "' is longer than " +
               std::to_string(NAMEFIELD - 2) + " characters!");
    return *adapter;
}

}  // namespace

std::string VersionLine(const RunDisplay& display) {
    std::string line = "tilmak " TILMAK_VERSION " (" TILMAK_BUILD "; ";
    line += display.window && display.window() ? "window" : "no window";
    line += display.snapshots && display.snapshots() ? ", PNG snapshots)" : ", no PNG snapshots)";
    return line;
}

void StartUp(int argc, char** argv, const RunDisplay& display) {
    ResetProgram();
    LongOptions lo = ReadLongOptions(argc, argv);
    // Before the console, the lock and the .TMP files: it changes nothing.
    if (lo.version) {
        std::fputs((VersionLine(display) + "\n").c_str(), stdout);
        ExitProgram(0);
    }

    settext();
    std::srand(unsigned(std::time(nullptr)));
    // Before any file is deleted or written. The usage and --help lines do
    // without the lock: they only skip the deletion when another run has it.
    std::string locked = LockFolder();
    DeleteTmpFiles();

    clrscr();
    textcolor(15);
    textbackground(1);
    cprintf("%s\r\n", BANNER);
    textbackground(0);

    if (argc < 2) {
        Usage();
        // Standard output keeps the list as it always was.
        Note("no script given; tilmak --help lists these options and those of this build");
        ExitProgram(1);
    }
    if (lo.help || (argc == 2 && IsHelpWord(argv[1]))) {
        Usage();
        Extensions();
        ExitProgram(0);
    }
    runBegun = true;
    if (!locked.empty()) errout(locked);
    if (!lo.fault.empty()) errout(lo.fault);
    std::error_code outEc;
    if (!outDir.empty() && !std::filesystem::is_directory(outDir, outEc))
        errout("The folder '" + outDir + "' of --out= doesn't exist!", "create it first; the package files go there");

    ReadOptions(argc, argv);

    const AdapterStruct& adapter = CheckOptions();
    optionsTaken = true;

    if (bit) {
        if (cmpt8 && !Take(T8bit, 600)) errout("Not enough memory for BITARRAY for TILE8's!");
        if (!Take(T16bit, 600)) errout("Not enough memory for BITARRAY for TILE16's!");
        if (!Take(T32bit, 600)) errout("Not enough memory for BITARRAY for TILE32's!");
    }

    // Untranslated: the interpreter relies on the CR LF at each line's end.
    std::string host = pc::HostPath(scriptname);
    std::error_code ec;
    if (std::filesystem::is_regular_file(host, ec)) scriptfile = std::fopen(host.c_str(), "rb");
    if (!scriptfile) errout("Having problems opening " + scriptname + "!", OpeningHint(host, ec));
    RecordInput(host);

    // The entry counts are taken in 32 bits: in 16, -PICS= of 16384 or more
    // would wrap round to tables smaller than the pictures they are to hold.
    // No pictures at all is left to the name arrays to report, as before.
    bool pics = Take(PicTable, maxpics);
    pics = Take(PicmTable, maxpics) && pics;
    pics = Take(PicOffs, uint64_t(maxpics) + 1) && pics;
    pics = Take(PicMOffs, uint64_t(maxpics) + 1) && pics;
    if (!pics && maxpics > 0) errout("Not enough memory for the picture tables!");

    if (!Take(Sparse, uint64_t(totalobjects) * 8)) errout("Not enough memory for SPARSE table allocation!");
    if (!Take(databuffer, uint64_t(bufmax))) errout("Memory allocation for data buffer failed!");

    if (display.install) display.install();
    if (!noshow) videomode(adapter.planes);

    textcolor(14);
    textbackground(1);
    DispStatusScreen();
    window(2, 8, 78, 19);

    bool names = Take(PicNames, uint64_t(maxpics) * NAMELEN);
    names = Take(PicMNames, uint64_t(maxpics) * NAMELEN) && names;
    names = Take(SpriteNames, 25600) && names;
    names = Take(ChunkNames, 2000) && names;
    names = Take(MiscNames, 6400) && names;
    names = Take(MiscFNames, 2600) && names;
    if (!names) errout("Not enough memory for Name arrays!");

    FlushKeyboard();
    ProfilePhase("start-up");
}

void ReadOptions(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        std::string w = argv[i];
        if (w.compare(0, 2, "--") == 0) continue;   // this build's own, read before
        for (char& c : w)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (!w.empty() && (w[0] == '/' || w[0] == '-')) w.erase(0, 1);
        const char* s = w.c_str();
        if (w == "E" || w == "V" || w == "C")
            format = w[0];
        else if (w == "NS")
            nostacking = 1;
        else if (w == "OFF")
            noshow = 1;
        else if (w == "F")
            fastgrab = 1;
        else if (std::strncmp(s, "NUM=", 4) == 0)
            totalobjects = ReadNumber<uint16_t>(s + 4);
        else if (std::strncmp(s, "PICS=", 5) == 0)
            maxpics = ReadNumber<uint16_t>(s + 5);
        else if (w == "L")
            leavetmp = 1;
        else if (w == "T8")
            cmpt8 = 1;
        else if (w == "OBJ")
            genobj = 1;
        else if (w == "BIT")
            bit = 1;
        else if (w == "4")
            Do4offs = 1;
        else if (std::strncmp(s, "HUGE", 4) == 0)
            bufmax = compbufmax = HUGE_BUFFER;
        else if (w == "X")
            munge = 1;
        else if (std::strncmp(s, "PATH=", 5) == 0)
            path = w.substr(5) + "\\";
        else
            scriptname = w;
    }
}

void ResetProgram() {
    ResetSettings();
    ResetState();
    ResetPlace();
    ResetScript();
    ResetScreen();
    ResetGrab();
    ResetItems();
    ResetOutput();
    ResetXMS();
    ResetStore();
    ResetHuffman();
    ResetRunFiles();
    ResetProfile();
}

void ResetAll() {
    ResetProgram();
    startmemmax = STARTMEMMAX;
    pc::ResetDisplay();
    ResetConsole();
}

namespace {

// One whole run, as a plain run is: its stops caught, the folder freed, the
// terminal given back (the window stays while a watch goes on), the summary
// written; its status.
int RunOnce(int argc, char** argv, const RunDisplay& display, bool* watchOn) {
    const auto started = std::chrono::steady_clock::now();
    runBegun = optionsTaken = false;
    RunEnd end;
    try {
        StartUp(argc, argv, display);
        RunScript();
    } catch (const ProgramExit& e) {
        EndWriterThread();
        EndReadAhead();
        end.status = e.status;
    } catch (const std::exception& e) {
        // Nothing of the program throws these on purpose; end as a stop
        // does anyway, the .TMP files gone (the output stage has removed its
        // own temporaries already).
        EndWriterThread();
        EndReadAhead();
        DeleteTmpFiles();
        end.status = 1;
        end.internal = e.what();
    }
    // The file of another run's package is that run's to write.
    if (end.status != 0 && runBegun && !FolderTaken()) RemoveDepfile();
    UnlockFolder();
    // The first run decides whether there is a watch; the user ends it.
    const bool watched = *watchOn || (watchMode && optionsTaken);
    *watchOn = watched && !pc::StopRequested() && !(end.status != 0 && pc::EscSeen());
    if (*watchOn)
        ConsoleEndRun();
    else
        ConsoleShutdown();
    if (!end.internal.empty()) std::fprintf(stderr, "TILMAK: internal error: %s\n", end.internal.c_str());
    end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (runBegun) WriteSummary(end);
    if (watched) {
        std::fputs((WatchLine(end) + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
    return end.status;
}

}  // namespace

int TilmakMain(int argc, char** argv, const RunDisplay& display) {
    bool watchOn = false;
    for (bool first = true;; first = false) {
        int status = RunOnce(argc, argv, display, &watchOn);
        if (!watchOn) return status;
        if (first)
            std::fprintf(stderr, "tilmak: watching the %zu files the run read; Ctrl+C ends the watch\n",
                         InputFiles().size());
        if (!WaitForChange(status != 0)) {
            ConsoleShutdown();
            return 0;
        }
        // The next run starts as the first did: keys, terminal and presenters
        // anew; a stop signal that came meanwhile still stops it.
        const int stop = pc::stopSignal;
        ResetConsole();
        pc::stopSignal = stop;
        if (display.console) display.console();
    }
}

}  // namespace tilmak
