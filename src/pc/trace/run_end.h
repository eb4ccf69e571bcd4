#pragma once

// Why the run ended, for the trace's last line: an operator asked about a run that "just stopped"
// reads the one cause there. Each place that starts an end names its cause as it starts it; the
// first named wins, so a hang-up that comes while a break key's end is under way does not hide
// the break key. Kept whether or not a trace is on (one store).

#include <cstdint>

enum class RunEnd : std::uint8_t {
    none,         // nothing named yet
    break_key,    // Ctrl-C, SIGINT, or a board's telnet break
    sighup,       // the hang-up signal
    sigterm,      // the termination signal
    idle_limit,   // no key for the idle limit (a door's ten minutes, or --idle-limit)
    stall_limit,  // the terminal took no output for the stall limit
    door_time,    // the caller's minutes from DOOR32.SYS are used up
    line_closed,  // the line went away: end of file or an error on it
};

// Async-signal-safe: the signal handlers name theirs.
void run_end_name(RunEnd cause);
RunEnd run_end_named();
// For a new run (and the tests).
void run_end_reset();

// The last line's text for an end with this exit status: status 0 is the application complete
// whatever came after it; a status other than 0, 1 and 255 is a failed file operation's
// runtime error.
inline constexpr unsigned run_end_text_max = 120;
void run_end_describe(RunEnd cause, unsigned status, char (&text)[run_end_text_max]);
