#include "core/location.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "core/stop.h"
#include "platform/presenter.h"

namespace tilmak {
namespace {

// Lines held while the display is drawn on standard error's terminal; the
// first MAXHELD are kept, the rest only counted.
constexpr size_t MAXHELD = 500;
std::vector<std::string> held;
size_t heldDropped = 0;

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
    std::string s;
    for (size_t i = 0; i < message.size(); i++) {
        char c = message[i];
        if (c != '\r' && c != '\n') {
            s += c;
            continue;
        }
        while (i + 1 < message.size() && std::isspace(static_cast<unsigned char>(message[i + 1]))) i++;
        char next = i + 1 < message.size() ? message[i + 1] : 0;
        if (next && !std::ispunct(static_cast<unsigned char>(next)) && !s.empty() && s.back() != ' ') s += ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Where(int line) { return place.script + ":" + std::to_string(line) + ": "; }

std::string Located(const char* kind, std::string_view message) {
    if (place.atEnd) return place.script + ": " + kind + ": " + OneLine(message) + "\n";
    std::string s = Where(place.line) + kind + ": " + OneLine(message) + "\n" + place.text + "\n";
    if (!place.item.empty()) s += Where(place.line) + "note: " + place.item + "\n";
    return s;
}

}  // namespace

void SetItem(const std::string& what, int32_t x, int32_t y, int32_t w, int32_t h) {
    place.item = what + ": pixels (" + std::to_string(x) + "," + std::to_string(y) + ")-(" +
                 std::to_string(x + w - 1) + "," + std::to_string(y + h - 1) + ")";
}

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
        if (place.grabbing && place.loadLine > 0 && place.loadLine != place.line)
            s += Where(place.loadLine) + "note: LOAD read " + place.screen + " here\n";
        if (!hint.empty()) s += Where(place.line) + "note: " + std::string(hint) + "\n";
    } else {
        s = "tilmak: error: " + OneLine(message) + "\n";
        if (!hint.empty()) s += "tilmak: note: " + std::string(hint) + "\n";
    }
    Emit(s);
}

void Note(const std::string& message) {
    pc::BeforeShowing();
    if (!warningsOn) return;
    Emit((place.line > 0 ? Where(place.line) : std::string("tilmak: ")) + "note: " + OneLine(message) + "\n");
}

void WarnRun(const std::string& message) { Emit("tilmak: warning: " + OneLine(message) + "\n"); }

void Warn(const std::string& message) {
    pc::BeforeShowing();
    warningsFound++;
    if (strictRun) errout(message + " (--strict)");
    if (!warningsOn) return;
    Emit(Located("warning", message));
}

void WarnName(const char* what, const std::string& name, const char* unnamed) {
    if (name.empty()) {
        if (unnamed) Warn(std::string("the ") + what + " has no name; the header names it " + unnamed);
        return;
    }
    size_t bad = std::string::npos;
    for (size_t i = 0; i < name.size() && bad == std::string::npos; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (!(std::isalnum(c) || c == '_') || (i == 0 && std::isdigit(c))) bad = i;
    }
    if (bad == std::string::npos) return;
    std::string shown = name[bad] == ' ' ? "a blank" : name[bad] == '\t' ? "a tab" : "'" + name.substr(bad, 1) + "'";
    std::string why = name.find(';') != std::string::npos
                          ? "; a note after a command becomes part of it: put notes on a line of their own"
                          : ", which no C or assembler symbol can hold";
    Warn(std::string("the ") + what + " name '" + name + "' holds " + shown + why);
}

void WriteHeldDiagnostics() {
    for (const std::string& text : held) std::fputs(text.c_str(), stderr);
    if (heldDropped) std::fprintf(stderr, "tilmak: %zu more diagnostics left out\n", heldDropped);
    std::fflush(stderr);
    held.clear();
    heldDropped = 0;
}

void ResetPlace() {
    place = ScriptPlace{};
    held.clear();
    heldDropped = 0;
    warningsOn = true;
    strictRun = false;
    warningsFound = 0;
    lastStop = StopRecord{};
}

}  // namespace tilmak
