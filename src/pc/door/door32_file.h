#pragma once

// DOOR32.SYS, the drop file a bulletin board writes for a door: eleven lines, each ended by CR LF
// or by LF alone (the last one may have no end), lines after the eleventh ignored.
//
//   1 comm type (0 local, 1 serial, 2 telnet)   7 alias
//   2 comm or socket handle (-1: none)           8 security level
//   3 baud rate                                  9 minutes left
//   4 BBS name                                  10 emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, ...)
//   5 user record number                        11 node number
//   6 real name
//
// The door uses the comm type, the handle, the minutes left and the emulation, and checks those
// strictly; every other line only has to be there and to hold no control byte, since boards
// differ in what they write into them. Pure: the bytes come from the caller.

#include <cstddef>
#include <cstdint>

inline constexpr unsigned door32_line_count = 11;
// The longest line read, its CR LF not counted.
inline constexpr std::size_t door32_line_max_bytes = 4096;

struct Door32Info {
    std::uint8_t comm_type;  // 0 local, 1 serial, 2 telnet
    std::int32_t handle;     // -1 when the board hands over no descriptor
    std::uint32_t minutes_left;
    std::uint32_t emulation;  // 0 ASCII; anything else speaks ANSI
};

// What is wrong with a file: the 1-based line, and what about it, in words for a sysop.
struct Door32Problem {
    unsigned line;
    const char* what;
    bool line_too_long;  // the line runs past door32_line_max_bytes (what says so too)
};

// Reads the file's bytes (or its first bytes: a line cut off by the end of them counts as long as
// the bytes go). False with the first problem found.
bool parse_door32(const char* bytes, std::size_t length, Door32Info& info, Door32Problem& problem);

// Whether two file names are the same but for the case of ASCII letters (door32.sys, DOOR32.SYS).
bool door32_same_name(const char* a, const char* b);
