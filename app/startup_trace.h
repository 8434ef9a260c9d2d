#pragma once
// Start-up's milestones, for measuring them on the real window (scripts/window-costs): with
// VELQUIN_STARTUP_TRACE naming a file, each one appends "NAME NANOSECONDS" to it, on the
// system's real-time clock, which the measuring script also reads just before the client starts.
// Without the variable nothing is recorded.

namespace velquin::startup_trace {

// The window showed a frame: the first is "first-frame", the first after the home page was
// shown is "home".
void framePresented();
// The home page is shown for the first time; its first frame is the next one presented.
void homeShown();

}  // namespace velquin::startup_trace
