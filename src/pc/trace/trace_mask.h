#pragma once

// What of the line's bytes the trace keeps in the clear. Control sequences (cursor moves,
// colours, the terminal's answers, the keys without a character) and control bytes stay; text
// (what the applicant types, and the characters drawn, which echo it) becomes '*', byte for byte,
// so that the record keeps its shape and length and never holds an answer in the clear.
//
// Pure, with a state for each direction, since a sequence may be split over reads and writes.

#include <cstddef>
#include <cstdint>

enum class TraceMaskState : std::uint8_t {
    ground,
    escape,        // ESC
    intermediate,  // ESC and bytes 0x20-0x2F (ESC % G, ESC ( B)
    csi,           // ESC [ and its parameters
    ss3,           // ESC O
    string,        // OSC, DCS and the other strings, up to ST or BEL
    string_escape,
};

struct TraceMask {
    TraceMaskState state;
    // Typed bytes: ESC with a character is Alt with that key, which is masked too.
    bool input;
};

void trace_mask_reset(TraceMask& mask, bool input);

// Copies length bytes to out, text masked; returns whether any byte was masked.
bool trace_mask_bytes(TraceMask& mask, const std::uint8_t* bytes, std::size_t length, std::uint8_t* out);
