/*
 * Writes two start-up marks, each at most once per process, driven by the frames the window
 * presents. homeShown() writes nothing itself: it sets a flag that the next framePresented() acts
 * on.
 */
#include "app/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace velquin::startup_trace {

namespace {

bool firstShown = false;
bool homeWaits = false;
bool homeRecorded = false;

void record(const char* name) {
    // The variable is read once, at the first mark, so later changes to the environment have no
    // effect.
    static const char* file = std::getenv("VELQUIN_STARTUP_TRACE");
    if (file == nullptr || *file == '\0') {
        return;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s %lld\n", name, static_cast<long long>(ns));
        std::fclose(f);
    }
}

}  // namespace

void framePresented() {
    if (!firstShown) {
        firstShown = true;
        record("first-frame");
    }
    if (homeWaits && !homeRecorded) {
        homeRecorded = true;
        record("home");
    }
}

void homeShown() {
    homeWaits = true;
}

}  // namespace velquin::startup_trace
