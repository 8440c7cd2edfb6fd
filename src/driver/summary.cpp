/*
 * Reports how a run ended, either as a JSON object written to the summary file or as one line of
 * text for the watch. Status, time and any internal error arrive in RunEnd; the rest is read from
 * globals the run leaves behind, such as lastStop, the chunk counts and the file lists. So both
 * reports must be built before ResetProgram clears that state for the next run. Both take their
 * error text from Message and drop the script line when the error is internal, so they agree on
 * the cause.
 */
#include "driver/summary.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/kinds.h"
#include "core/location.h"
#include "core/runfiles.h"
#include "core/settings.h"
#include "core/state.h"
#include "output/finish.h"
#include "store/commit.h"

namespace tilmak {

// Output is pure ASCII whatever bytes come in, so the file reads the same in any ASCII-based
// encoding.
std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Messages quote the script's bytes, which need not be UTF-8:
            // a byte above 127 is the character of its number (Latin-1).
            if (c < 0x20 || c >= 0x7F) {
                char u[8];
                std::snprintf(u, sizeof u, "\\u%04x", c);
                out += u;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

namespace {

// An internal error wins over lastStop; with neither, the text is empty.
std::string Message(const RunEnd& end) {
    if (!end.internal.empty()) return "internal error: " + end.internal;
    return lastStop.stopped ? lastStop.message : std::string();
}

// Rounds to the given number of decimals: 0.2149 gives 0.215 with 3 and 0.21 with 2.
std::string Seconds(double s, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, s);
    return text;
}

// The error_code overload keeps a missing or unreadable file from throwing; such a file is listed
// with -1 bytes.
long long Size(const std::string& path) {
    std::error_code ec;
    uintmax_t n = std::filesystem::file_size(path, ec);
    return ec ? -1 : (long long)n;
}

}  // namespace

std::string SummaryJson(const RunEnd& end) {
    const AdapterStruct* adapter = FindAdapter(format);
    // Decides line and text together, so both are null or both are filled. An internal error has
    // no script line to point at, even if lastStop holds one.
    const bool stopLine = lastStop.stopped && lastStop.line > 0 && end.internal.empty();
    std::string j = "{\n";
    j += "  \"status\": " + std::to_string(end.status) + ",\n";
    j += "  \"result\": " + JsonString(end.status == 0 ? "ok" : "error") + ",\n";
    j += "  \"message\": " + JsonString(Message(end)) + ",\n";
    j += "  \"script\": " + (scriptname.empty() ? std::string("null") : JsonString(scriptname)) + ",\n";
    j += "  \"line\": " + (stopLine ? std::to_string(lastStop.line) : std::string("null")) + ",\n";
    j += "  \"text\": " + (stopLine ? JsonString(lastStop.text) : std::string("null")) + ",\n";
    j += "  \"adapter\": " + (adapter ? JsonString(adapter->name) : std::string("null")) + ",\n";
    j += "  \"counts\": {";
    // Each kind leaves a trailing comma, which the EXTERN entry after the loop relies on to keep
    // the object valid.
    for (int k = 0; k < NUMKINDS; k++) j += JsonString(datakinds[k].word) + ": " + std::to_string(Data[k].num) + ", ";
    j += "\"EXTERN\": " + std::to_string(NumMisc) + "},\n";
    j += "  \"chunks\": " + std::to_string(numall) + ",\n";
    j += "  \"sparse\": " + std::to_string(allsparse) + ",\n";
    // The casts print both totals as unsigned 32-bit numbers, so neither shows a minus sign.
    j += "  \"bytes\": {\"original\": " + std::to_string(uint32_t(oldlen)) +
         ", \"compressed\": " + std::to_string(uint32_t(currentlen)) + "},\n";
    j += "  \"files\": [";
    const std::vector<std::string>& out = OutputFiles();
    for (size_t i = 0; i < out.size(); i++)
        j += std::string(i ? ", " : "") + "{\"name\": " + JsonString(out[i]) + ", \"bytes\": " +
             std::to_string(Size(out[i])) + "}";
    j += "],\n";
    j += "  \"inputs\": [";
    const std::vector<std::string>& in = InputFiles();
    for (size_t i = 0; i < in.size(); i++) j += std::string(i ? ", " : "") + JsonString(in[i]);
    j += "],\n";
    j += "  \"warnings\": " + std::to_string(warningsFound) + ",\n";
    j += "  \"seconds\": " + Seconds(end.seconds, 3) + "\n";
    j += "}\n";
    return j;
}

void WriteSummary(const RunEnd& end) {
    // An empty name means no summary is wanted.
    if (summaryFile.empty()) return;
    // WriteWhole gives 0 on success, otherwise an error number that strerror turns into words.
    if (int err = WriteWhole(summaryFile, SummaryJson(end)))
        std::fprintf(stderr, "tilmak: warning: couldn't write the summary '%s': %s\n", summaryFile.c_str(),
                     std::strerror(err));
}

std::string WatchLine(const RunEnd& end) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &t);
    std::string warnings = std::to_string(warningsFound) + (warningsFound == 1 ? " warning" : " warnings");
    std::string line = std::string("tilmak: ") + clock + " ";
    if (end.status == 0) {
        line += "ok: " + std::to_string(numall) + " chunks, " + std::to_string(uint32_t(currentlen)) + " bytes, " +
                warnings;
    } else {
        // Same test as stopLine in SummaryJson; otherwise the line names no place in the script.
        std::string where = lastStop.stopped && lastStop.line > 0 && end.internal.empty()
                                ? " (" + scriptname + ":" + std::to_string(lastStop.line) + ")"
                                : std::string();
        line += "failed: " + Message(end) + where + ", " + warnings + "; the package stays as it was";
    }
    return line + ", " + Seconds(end.seconds, 2) + " s";
}

}  // namespace tilmak
