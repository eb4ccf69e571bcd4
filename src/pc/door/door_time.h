#pragma once

// A door's caller has the time the board gave (DOOR32.SYS's minutes left, from the door's start)
// and leaves it when no key has come for ten minutes. Pure: the times come from the caller.

#include <cstdint>

inline constexpr std::int64_t door_idle_limit_ns = 600'000'000'000;

// When the board's minutes, counted from the door's start, are over.
std::int64_t door_minutes_end_after(std::int64_t start_ns, std::uint32_t minutes_left);

// When the run ends for want of time: whichever of the two ends comes first. idle_limit_ns: the
// time allowed between keys, door_idle_limit_ns unless the sysop set another.
std::int64_t door_time_limit_ns(std::int64_t start_ns, std::uint32_t minutes_left, std::int64_t last_key_ns,
                                std::int64_t idle_limit_ns);
