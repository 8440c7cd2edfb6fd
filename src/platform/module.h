// The parts of the program that need a large library of their own are built
// as modules beside it: tilmak-window.so (the window and its sound, SDL2) and
// tilmak-png.so (PNG files, libpng). A module is loaded at its first use, so
// a run that needs neither never maps their libraries.
#pragma once
#include <string>

namespace tilmak::pc {

// The table of functions module name exports (its tilmak_module()), loaded
// at the first call: from the executable's folder, then from where the
// install puts the modules. nullptr when it can't be loaded; why then says
// why ("it is not installed (looked in ...)", "it cannot be loaded: ...").
const void* ModuleTable(const std::string& name, std::string* why = nullptr);

// Whether module name is at hand without loading it (--version): its file
// found where ModuleTable looks, a readable shared object. What it links is
// checked only when a run loads it.
bool ModuleAtHand(const std::string& name);

// The module's file name: tilmak-NAME.so.
std::string ModuleFile(const std::string& name);

}  // namespace tilmak::pc
