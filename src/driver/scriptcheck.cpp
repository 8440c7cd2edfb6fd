// The warnings the interpreter can give from a script line alone: a
// misspelt or indented keyword that makes the line a comment, a longer word
// taken for a keyword by its first letters (an END that leaves keyword lines
// after it unread), and a GRAB short of values.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/location.h"
#include "core/state.h"
#include "driver/script.h"
#include "grab/itemscan.h"

namespace tilmak {
namespace {

// In the order the interpreter tries them.
const std::vector<std::string> kTopLevel = {"BEGIN", "FRAC", "SHIFTS", "START", "END", "EXTERN"};
const std::vector<std::string> kSection = {"EXTERN", "FRAC",    "LOAD", "LUMP", "SHIFTS",
                                           "ENDLUMP", "GRAB", "START", "END"};

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool Starts(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// The first word: up to a blank, a tab or a comma.
std::string FirstWord(const std::string& s, size_t from = 0) {
    size_t end = s.find_first_of(" \t,", from);
    return s.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

const std::string* ReadAs(const std::string& line, const std::vector<std::string>& keywords) {
    for (const std::string& k : keywords)
        if (Starts(line, k)) return &k;
    return nullptr;
}

// Letters changed, added, dropped or swapped to turn a into b.
size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); i++)
        for (size_t j = 1; j <= b.size(); j++) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// Short keywords are one letter from many words of prose; they take one slip.
const std::string* NearKeyword(const std::string& word) {
    if (word.size() < 3 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return nullptr;
    for (const std::string& k : kSection) {
        size_t allowed = k.size() >= 5 ? 2 : 1;
        if (Distance(word, k) <= allowed) return &k;
    }
    for (const std::string& k : kTopLevel) {
        size_t allowed = k.size() >= 5 ? 2 : 1;
        if (Distance(word, k) <= allowed) return &k;
    }
    return nullptr;
}

// START reads its section by the first letters too; these longer words say
// what they mean and are read as meant.
bool MeantSection(const std::string& word, const std::string& section) {
    if (word == section + "S") return true;
    return section == "PIC" && (word == "PICTURE" || word == "PICTURES");
}

// The section word the interpreter reads word as, nullptr for none.
const char* SectionOf(const std::string& word) {
    grabtype t;
    const char* name = nullptr;
    return LookupType(word.c_str(), &t, &name) ? name : nullptr;
}

void CheckStart(const std::string& line) {
    // The section is read from the seventh column on, as the interpreter does.
    if (line.size() < 7) return;
    std::string word = FirstWord(line, 6);
    const char* section = SectionOf(word);
    if (!section || word == section || MeantSection(word, section)) return;
    Warn("'START " + word + "' is read as START " + section);
}

// Values of a GRAB: the numbers before the first word that is none, and
// whether a word follows them.
void CountValues(const std::string& line, int& numbers, bool& named) {
    numbers = 0;
    named = false;
    size_t at = 4;
    while (at < line.size()) {
        at = line.find_first_not_of(" \t,", at);
        if (at == std::string::npos) break;
        size_t end = line.find_first_of(" \t,", at);
        std::string token = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t digits = token[0] == '-' || token[0] == '+' ? 1 : 0;
        if (digits < token.size() && token.find_first_not_of("0123456789", digits) == std::string::npos) {
            numbers++;
        } else {
            named = std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_';
            break;
        }
        at = end;
    }
}

void CheckGrab(const std::string& line) {
    int want = 0;
    const char* what = nullptr;
    switch (type) {
    case FONTTYPE: case FONTMTYPE: want = 3; what = "an amount, a height and the first character"; break;
    case PICTYPE: case PICMTYPE: want = 4; what = "x, y, width and height and a name"; break;
    case SPRITETYPE: want = 8; what = "the rectangle, the hit rectangle's insets and a name"; break;
    default: return;   // a tile page takes its standard count without a number
    }
    int numbers;
    bool named;
    CountValues(line, numbers, named);
    if (numbers >= want) return;
    // The grabber looks for its numbers further on, in a note too: say what
    // it will take.
    const GrabForm& form = type == FONTTYPE || type == FONTMTYPE ? FONTGRAB : type == SPRITETYPE ? SPRITEGRAB : PICGRAB;
    const GrabLine taken = ScanGrabLine(line, form);
    std::string values;
    bool found = false;
    for (int i = numbers; i < want; i++) {
        values += (i > numbers ? ", " : "") + std::to_string(taken.number[i]);
        found = found || taken.number[i] != 0;
    }
    Warn("GRAB in a " + std::string(typelist[type]) + " section takes " + what + " (" + std::to_string(want) +
         " numbers); this one has " + std::to_string(numbers) +
         (found ? ", and the grab takes the missing ones from the rest of the line: " + values
                : ", the missing ones are taken as 0"));
}

// A line read as END ends the script: the keyword lines after it, which are
// never read, as the warning's tail; empty when none follows.
std::string EndsHere() {
    int count = 0;
    LineAhead first{};
    for (const LineAhead& l : LinesAhead()) {
        const std::string line = Upper(l.text);
        if (!ReadAs(line, kSection) && !ReadAs(line, kTopLevel)) continue;
        if (count++ == 0) first = l;
    }
    if (count == 0) return {};
    const std::string at = "line " + std::to_string(first.line) + ": '" + first.text + "'";
    return "so the script ends at this line: " +
           (count == 1 ? "the keyword line after it is not read, " + at
                       : "the " + std::to_string(count) + " keyword lines after it are not read, the first at " + at);
}

}  // namespace

void CheckScriptLine(bool inSection) {
    const std::string& raw = place.text;
    if (raw.empty()) return;
    const std::vector<std::string>& keywords = inSection ? kSection : kTopLevel;
    if (raw[0] == ' ' || raw[0] == '\t') {
        std::string rest = Upper(raw.substr(raw.find_first_not_of(" \t") == std::string::npos
                                                ? raw.size()
                                                : raw.find_first_not_of(" \t")));
        if (const std::string* k = ReadAs(rest, keywords))
            Warn("the line begins with a blank, so it is a comment and its " + *k + " is not carried out");
        return;
    }
    const std::string line = Upper(raw);
    const std::string word = FirstWord(line);
    const std::string* k = ReadAs(line, keywords);
    if (!k) {
        if (ReadAs(line, kSection) || ReadAs(line, kTopLevel)) return;   // a keyword of the other level
        if (const std::string* near = NearKeyword(word))
            Warn("'" + FirstWord(raw) + "' is no keyword, so the line is a comment (did you mean " + *near + "?)");
        return;
    }
    if (word.size() > k->size()) {
        const std::string ends = *k == "END" ? EndsHere() : "";
        Warn("'" + FirstWord(raw) + "' is read as the keyword " + *k + (ends.empty() ? "" : ", " + ends) +
             "; a comment line must not begin with a keyword's letters");
        return;
    }
    if (*k == "END" || *k == "ENDLUMP") {
        size_t more = raw.find_first_not_of(" \t", k->size());
        const std::string ends = more != std::string::npos && *k == "END" ? EndsHere() : "";
        if (!ends.empty())
            Warn("the line '" + raw + "' is read as END, " + ends + "; a note is a line of its own");
        else if (more != std::string::npos)
            Warn(*k + " takes nothing after it, so '" + raw.substr(more) + "' is ignored; a note is a line of its own");
    }
    if (*k == "START") CheckStart(line);
    if (*k == "GRAB") CheckGrab(line);
}

}  // namespace tilmak
