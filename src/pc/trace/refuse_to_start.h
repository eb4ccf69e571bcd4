#pragma once

// The run ends before it has begun: a wrong command line, a drop file or trace file that cannot
// be used, a terminal that cannot be taken over. The platform's rooms (the door, the host, the
// trace) all refuse the same way, from here: nothing has been drawn and nothing is given back.

#include <cstddef>

// Room for a path of the longest kind and what is said of it.
inline constexpr std::size_t refuse_line_max_bytes = 4096 + 256;

// "zykeapp: " and the formatted text as one line on standard error, in one write, then exit
// status 1. A line longer than refuse_line_max_bytes is cut there.
[[noreturn]] void refuse_to_start(const char* format, ...) __attribute__((format(printf, 1, 2)));
