#pragma once

// The terminal's colour state that the platform takes over for the run and gives back at every
// end: its palette entries 0-15 (palette_detection.h), its default colours (OSC 10 and 11) and
// its cursor shape (DECSCUSR, as DECRQSS reports it).
//
// At start one write asks everything, fenced by DA1; nothing waits for the answers. Where the
// default colours are answered they are set to the PC's light grey on black for the run (so a
// light terminal's padding is black and the cursor shows, and a dropped link leaves grey on
// black); where the cursor shape is answered, that shape is given back in place of DECSCUSR 0,
// which some terminals take as a blinking block rather than the user's own.
//
// The give-back is kept written out at all times, so that the fatal-signal path writes it with
// no work of its own. The state is pure: answers and times are handed in.

#include <cstddef>
#include <cstdint>

#include "pc/terminal/keys/terminal_answer.h"
#include "pc/terminal/probe/palette_detection.h"

// DECRQSS for the cursor shape, the default colours, the 16 entries: what the start write asks
// before it changes anything.
inline constexpr std::size_t colour_questions_max = palette_questions_max + 64;
std::size_t colour_questions(char* out);

inline constexpr std::size_t colour_take_over_max = 64;
inline constexpr std::size_t colour_give_back_max = palette_give_back_max + 2 * 40 + 16;

struct ColourTakeover {
    PaletteDetection palette;
    std::int64_t asked_ns;  // -1 while nothing is asked
    std::int64_t fence_round_trip_ns;
    bool defaults_answered[2];  // OSC 10 (foreground), OSC 11 (background)
    std::uint16_t defaults[2][3];
    bool defaults_taken;  // set to grey on black
    bool cursor_shape_known;
    std::uint32_t cursor_shape;
    char give_back[colour_give_back_max];
    std::size_t give_back_length;
};

// How long the answers to the start write may take before they are given up on.
inline constexpr std::int64_t colour_answers_limit_ns = 3'000'000'000;

void colour_takeover_reset(ColourTakeover& takeover);
void colour_takeover_asked(ColourTakeover& takeover, std::int64_t now_ns);

// What an answer asks of the caller: bytes to write (the palette's read-back, the default
// colours' take-over), and whether the palette path begins.
struct ColourStep {
    std::size_t length;   // bytes written into out
    bool palette_usable;  // the detection just found the palette usable
};
inline constexpr std::size_t colour_step_max = palette_read_back_max + colour_take_over_max;
ColourStep colour_takeover_take(ColourTakeover& takeover, const TerminalAnswer& answer, std::int64_t now_ns,
                                char* out);
// Time passes: answers that never came are given up on.
void colour_takeover_tick(ColourTakeover& takeover, std::int64_t now_ns);
// Answers to the start write or the read-back are still due.
bool colour_takeover_answers_due(const ColourTakeover& takeover);

// The default colours set again (after a suspend); empty where they were not taken.
std::size_t colour_take_over(const ColourTakeover& takeover, char* out);

// Everything given back: the default colours as answered, the cursor shape as found (DECSCUSR 0
// where not known), and the palette's entries wherever the palette path could take them (as
// answered, or OSC 104). Written out ahead, so that a fatal signal's path only writes it.
const char* colour_give_back(const ColourTakeover& takeover, std::size_t& length);
