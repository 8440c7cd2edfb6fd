/*
 * Sums seconds by name in one shared list and prints them when a run ends. ProfilePhase charges
 * the time since phaseEnd to a phase and moves phaseEnd on, while ProfileAdd sums parts measured
 * by the caller; both do nothing with profiling off.
 */
#include "core/profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tilmak {

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point origin = Clock::now();

struct Entry {
    std::string name;
    double seconds;
    bool part;
};
std::vector<Entry> entries;
double phaseEnd = 0;

bool On() {
    const char* v = std::getenv("TILMAK_PROFILE");
    return v && *v && std::strcmp(v, "0") != 0;
}

void Add(const char* name, double seconds, bool part) {
    for (Entry& e : entries)
        if (e.name == name) {
            e.seconds += seconds;
            return;
        }
    entries.push_back({name, seconds, part});
}

}  // namespace

bool Profiling() {
    // The environment is read on the first call only; later changes to it have no effect.
    static const bool on = On();
    return on;
}

double ProfileNow() { return std::chrono::duration<double>(Clock::now() - origin).count(); }

void ProfilePhase(const char* name) {
    if (!Profiling()) return;
    const double now = ProfileNow();
    // Phases ending at 0.5 s and 1.2 s are charged 0.5 and 0.7.
    Add(name, now - phaseEnd, false);
    phaseEnd = now;
}

void ProfileAdd(const char* name, double seconds) {
    if (Profiling()) Add(name, seconds, true);
}

void ProfileReport() {
    if (!Profiling()) return;
    // Parts are listed under the phase they were measured in: the phase that
    // ended after them.
    std::vector<const Entry*> order, parts;
    // order and parts point into entries, which must not change until the lines are printed.
    for (const Entry& e : entries) {
        if (e.part) {
            parts.push_back(&e);
            continue;
        }
        order.push_back(&e);
        for (const Entry* p : parts) order.push_back(p);
        parts.clear();
    }
    for (const Entry* e : order)
        std::fprintf(stderr, "tilmak: profile: %s%s %.6f s\n", e->part ? "  " : "", e->name.c_str(), e->seconds);
    std::fprintf(stderr, "tilmak: profile: run %.6f s\n", ProfileNow());
}

void ResetProfile() {
    entries.clear();
    // Not 0: the clock still counts from origin, so the next run's first phase would take in all
    // earlier time.
    phaseEnd = ProfileNow();
}

}  // namespace tilmak
