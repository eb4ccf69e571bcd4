#pragma once

// How long a run may be held without a key or by a link that never drains, from the command
// line: --idle-limit SECONDS and --stall-limit SECONDS. Either ends the run as a hang-up does,
// with "Time is up." below the screen. Pure: the arguments come from the caller.
//
// The idle limit: no key for that long. None unless one is given, as on the PC, except in a
// door, which has the board's ten minutes.
// The stall limit: the terminal took no byte and answered nothing for that long while output
// waited for it. Five minutes unless one is given: a person whose terminal was paused (a
// suspended client, a scroll or copy mode) has time to come back, a link that is gone frees its
// process well before a sysop would go looking for it, and no working link, even the slowest
// modem, goes that long without taking a byte. 0 turns either off (a door keeps its ten minutes).

#include <cstdint>

inline constexpr std::int64_t run_limit_second_ns = 1'000'000'000;
inline constexpr std::int64_t default_stall_limit_ns = 300 * run_limit_second_ns;
inline constexpr std::uint32_t run_limit_max_seconds = 999999;

struct RunLimits {
    std::int64_t idle_ns;   // 0: none given
    std::int64_t stall_ns;  // 0: none
};

// The limits given on the command line; until it is read, no idle limit and the default stall.
extern RunLimits run_limits;

inline constexpr RunLimits default_run_limits{0, default_stall_limit_ns};

// A limit's value as given on the command line: whole seconds, digits only, 0 to
// run_limit_max_seconds. False, and the limit unchanged, for anything else.
bool read_run_limit_seconds(const char* text, std::int64_t& limit);
