// Runs the program in this process, in a fresh folder, from the start-up
// state; the globals it leaves can then be looked at.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "driver/startup.h"
#include "support/run_tilmak.h"

namespace tilmak::test {

class InProcess {
public:
    InProcess() { ResetAll(); }
    ~InProcess() { ResetAll(); }
    // Arguments without the program name; the exit status.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "tilmak");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return TilmakMain(int(args.size()), argv.data());
    }
    // An EGA run without display or pauses of the given script text.
    int RunScript(const std::string& script, std::vector<std::string> extra = {}) {
        dir.Write("T.SCR", script);
        std::vector<std::string> args = {"-E", "-OFF"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("T.SCR");
        return Run(args);
    }

    ScratchDir dir;
};

}  // namespace tilmak::test
