// Writes the seed corpus of fuzz_script: the example project under every
// adapter and option, a script per section type on the fuzzer's own screens,
// and a script for each stop of the interpreter.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps CR LF and control characters as they are in the file. A file that can't be
// opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines joined with CR LF, as the program's scripts are written.
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string dir = argv[1];
    int n = 0;
    // Writes one input in the form fuzz_script splits: everything up to the first newline is
    // options and keys, the rest is the script. options must therefore hold no newline itself. The
    // temporary stream closes at the end of the statement, so each file is complete before the
    // next.
    auto seed = [&](const std::string& options, const std::string& script) {
        std::ofstream(dir + "/seed" + std::to_string(n++) + ".txt", std::ios::binary) << options << "\n" << script;
    };

    // The example script is used unchanged under 3 adapters and 11 option lines, 33 seeds in all.
    // Words such as #13 queue keys for the pauses instead of setting an option.
    std::string demo = ReadText(std::string(TILMAK_SOURCE_DIR) + "/examples/demo/DEMO.SCR");
    for (const char* adapter : {"-E", "-V", "-C"})
        for (const char* options : {"-F", "-OFF", "-F -T8 -BIT", "-F -4 -OBJ -L", "-OFF -NS -HUGE", "-F -X",
                                    "-OFF -NUM=40", "-OFF -PICS=1", "#13 #9", "#27", "-NS #32 #13"})
            seed(std::string(adapter) + " " + options, demo);

    // One section of each type on the odd screens: every keyword and GRAB form.
    const std::vector<std::vector<std::string>> sections = {
        {"START FONT", "LOAD FONTS", "GRAB 59,10,32", "LOAD SMALL", "GRAB 3,8,65"},
        {"START FONTM", "LOAD ODD", "GRAB 10,12,48"},
        {"START TILE8", "LOAD TILE8", "LUMP EIGHTS", "GRAB 36", "ENDLUMP", "LOAD ODD", "GRAB"},
        {"START ALT8M", "LOAD TILE8M", "GRAB 0", "LOAD SMALL", "GRAB 4"},
        {"START TILE16", "LOAD WIDE", "GRAB 200", "LOAD HALF", "GRAB"},
        {"START ALT16", "LOAD ALTTILES", "GRAB 18"},
        {"START TILE16M", "LOAD MTILES", "GRAB 18", "LOAD SMALL", "GRAB 1"},
        {"START TILE32M", "LOAD ODD", "GRAB 3"},
        {"START ALT32", "LOAD BIGTILES", "GRAB 9"},
        {"START PIC", "LOAD TITLE", "GRAB 0,0,40,25,TITLE", "GRAB 38,23,4,4,EDGE", "LOAD SMALL", "GRAB 0,0,2,1,TINY"},
        {"START PICM", "LOAD BUTTONS", "GRAB 1,1,8,8,BUTTON", "LOAD ODD", "GRAB 0,0,6,5,ODDPIC"},
        {"START SPRITES", "LOAD SPRITES", "GRAB 2,3,2,4,1,2,3,4,PLAYER",
         "GRAB 6,3,2,4,-1,-2,30,40,PLAYER2 OX=1,OY=-1,SHIFTS=2", "LOAD WIDE", "GRAB 70,40,10,4,0,0,0,0,BIG"},
        {"START PICM", "LOAD CHUNKY", "GRAB 0,0,40,25,CHUNK"},
        {"START TILE8M", "LOAD DEEP", "GRAB"},
        {"START PIC", "LOAD HALF", "GRAB 0,0,40,25,A"},
    };
    // Collects all the sections into one long script, so that what one section leaves behind is
    // met by the next. It gets its END only after the loop.
    std::vector<std::string> all = {"BEGIN FZ", "FRAC 2", "SHIFTS 3", "EXTERN PALETTE,PAL.BIN",
                                    "EXTERN NOTHING,EMPTY.BIN"};
    for (const auto& s : sections) {
        // Each section also becomes a complete script of its own, so a stop in one doesn't keep
        // the others from running. With 15 sections and three option lines this makes 45 seeds.
        std::vector<std::string> one = {"BEGIN FZ", "EXTERN MAP,LEVEL1.MAP"};
        one.insert(one.end(), s.begin(), s.end());
        one.push_back("END");
        for (const char* options : {"-E -F", "-V -F -X", "-C -OFF -T8 -BIT"}) seed(options, Lines(one));
        // Only the section's own lines go in, without the BEGIN and END added above, since the
        // long script may have just one of each.
        all.insert(all.end(), s.begin(), s.end());
    }
    all.push_back("END");
    seed("-V -F -BIT -T8 -4", Lines(all));
    seed("-E -OFF -HUGE", Lines(all));

    // Each stop of the interpreter and of the output stage.
    const std::vector<std::vector<std::string>> stops = {
        {"START FONT"},
        {"BEGIN X", "START SPRITE"},
        {"BEGIN X", "START TILE16", "LOAD NOSUCH"},
        {"BEGIN X", "START TILE16M", "LOAD TILES", "GRAB"},
        {"BEGIN X", "START PICM", "GRAB 0,0,1,1,P"},
        {"BEGIN X", "START FONTM", "GRAB 1,8,32"},
        {"BEGIN X", "START SPRITES", "GRAB 0,0,1,1,0,0,0,0,S"},
        {"BEGIN X", "START PIC", "LUMP A", "LUMP B"},
        {"BEGIN X", "START PIC", "ENDLUMP"},
        {"BEGIN X", "START PIC", "LUMP A", "END"},
        {"END"},
        {"BEGIN X", "EXTERN MISSING,NOFILE.BIN", "END"},
        {"BEGIN X", "EXTERN NOFILE", "END"},
        {"BEGIN X", "\x1a"},
        {"BEGIN X", "START TILE8", "LOAD TILE8"},
        {"BEGIN TOOLONGEXT", "END"},
        {"BEGIN X", "START PIC", "LOAD DEEP", "GRAB 0,0,1,1,P"},
        {"BEGIN X", "START PICM", "LOAD HALF", "GRAB 0,0,1,1,P"},
        {"BEGIN X", "START PIC", "LOAD TITLE", "GRAB 30,20,20,20,OUTSIDE", "END"},
        {"BEGIN X", "START FONT", "LOAD FONTS", "GRAB 300,64,0", "END"},
        {"BEGIN X", "START SPRITES", "LOAD SPRITES", "GRAB 0,0,0,0,0,0,0,0,EMPTY", "END"},
        {"BEGIN X", "START PIC", "LOAD TITLE", "GRAB 0,0,40,25,A", "GRAB 0,0,40,25,B", "END"},
    };
    // The options stay the same for all of these, so the seeds differ only in the script that
    // leads to the stop. Many have no END, because the run is meant to stop before it would be
    // read.
    for (const auto& s : stops) seed("-E -F", Lines(s));

    // Numbers at the ends of what the conversion takes, in every argument.
    for (const char* big : {"2147483647", "-2147483648", "99999999999", "65535", "-32768"}) {
        // A std::string, so that the pieces below can be joined with +. The values are the ends of
        // a signed 32-bit number, one too large for 32 bits, the top of an unsigned 16-bit number
        // and the bottom of a signed one.
        std::string b = big;
        seed("-V -F", Lines({"BEGIN X", "FRAC " + b, "SHIFTS " + b, "START SPRITES", "LOAD SPRITES",
                             "GRAB 2,3,2,4," + b + ",2,3," + b + ",P OX=" + b + ",OY=" + b + ",SHIFTS=" + b,
                             "START PIC", "LOAD TITLE", "GRAB " + b + ",0,4,4,A", "GRAB 0,0," + b + ",4,B",
                             "START FONT", "LOAD FONTS", "GRAB " + b + ",10,32", "GRAB 5," + b + ",32",
                             "GRAB 5,10," + b, "START TILE16", "LOAD TILES", "GRAB " + b, "END"}));
        // The same value on the command line instead, before a script that is otherwise small and
        // ordinary, so the limits are tried apart from the script's arguments.
        seed("-E -F -NUM=" + b + " -PICS=" + b, Lines({"BEGIN X", "START PIC", "LOAD TITLE", "GRAB 0,0,4,4,A", "END"}));
    }
    std::printf("%d seeds written to %s\n", n, dir.c_str());
    return 0;
}
