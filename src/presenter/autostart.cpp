// Linked into the program only: its console takes the real terminal and
// keyboard, where tests of the libraries keep a quiet console.
#include "platform/presenter.h"

namespace {

struct AutoStart {
    AutoStart() { tilmak::pc::consoleAutoStart = true; }
} autoStart;

}  // namespace
