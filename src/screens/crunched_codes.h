#pragma once

// The codes of a crunched screen stream (the TheDraw run-length format), as the program's decoder
// reads them and the screen tool writes them. Codes 28-31 mean nothing and draw nothing.

#include <cstdint>

enum : std::uint8_t {
    crunched_last_foreground = 15,   // 0-15: the foreground colour
    crunched_first_background = 16,  // 16-23: the background colour, code - 16
    crunched_last_background = 23,
    crunched_next_line = 24,      // to the start of the next 160-byte line
    crunched_space_run = 25,      // count - 1: that many spaces
    crunched_character_run = 26,  // count - 1, character: that many of it
    crunched_blink_toggle = 27,   // the attribute's blink bit flips
    crunched_first_literal = 32,  // 32-255: one cell of that character
};
