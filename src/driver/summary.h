// What a run ended with, for machines (--summary=FILE, JSON) and for the
// eye of someone watching (--watch, one line on standard error).
#pragma once
#include <string>

namespace tilmak {

struct RunEnd {
    int status = 0;
    double seconds = 0;      // the run's wall time
    std::string internal;    // what an exception said that nothing of the program threw on purpose
};

// A string as JSON writes it, quotes included.
std::string JsonString(const std::string& s);
// The JSON object of the run that just ended (its state is still there).
std::string SummaryJson(const RunEnd& end);
// Written whole (a temporary name, then renamed); a warning on standard
// error when it cannot be, as the run's own result stands.
void WriteSummary(const RunEnd& end);
// "tilmak: 10:42:07 ok: 52 chunks, 10342 bytes, 0 warnings, 0.21 s"
std::string WatchLine(const RunEnd& end);

}  // namespace tilmak
