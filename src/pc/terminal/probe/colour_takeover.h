#pragma once

// The terminal's colour state that the platform takes over for the run and gives back at every
// end: its palette entries 0-15 (palette_detection.h), its default colours (OSC 10 and 11) and
// its cursor shape (DECSCUSR, as DECRQSS reports it).
//
// Every question goes only where it is harmless, each after an answer that shows the terminal
// speaks its family. The start write asks the default colours and the 16 entries (OSC questions,
// which every terminal of the list answers or passes over), fenced by the DA1 that the caller's
// own questions end with; nothing waits for the answers. At that fence:
// - DECRQSS for the cursor shape goes only to a terminal whose device attributes say VT220 or
//   later (62 and up), which parses a DCS string whole; GNU screen, tmux, urxvt and the VT100
//   kind would show it. The PC's cursor shape is set after its answer's fence, or at once where
//   it is not asked, so that the answer reports the terminal's own shape, given back at the end
//   in place of DECSCUSR 0 (which some terminals take as a blinking block).
// - The palette's read-back follows (palette_detection.h), each step fenced by DA1 again.
// The default colours are the terminal's own for the run: nothing on the screen is drawn in them
// (every cell has its colours, the border is erased in black) and the terminal's cursor shows on
// black in its own colour, so a dropped link leaves them as they were. On the palette path alone,
// where they were answered, they fade with the screen as found (found_screen_fade.h) and are
// given back as answered once the first fade is over.
//
// The give-back is kept written out at all times, so that the fatal-signal path writes it with
// no work of its own. The state is pure: answers and times are handed in.

#include <cstddef>
#include <cstdint>

#include "pc/terminal/keys/terminal_answer.h"
#include "pc/terminal/probe/palette_detection.h"

// The default colours and the 16 entries: what the start write asks before it changes anything.
inline constexpr std::size_t colour_questions_max = palette_questions_max + 64;
std::size_t colour_questions(char* out);

inline constexpr std::size_t colour_take_over_max = 64;
inline constexpr std::size_t colour_give_back_max = palette_give_back_max + 2 * 40 + 16;

// The default colours: as the terminal had them, or fading with the screen as found (and given
// back at an end that comes meanwhile).
enum class DefaultColours : std::uint8_t { as_found, fading };

struct ColourTakeover {
    PaletteDetection palette;
    std::int64_t asked_ns;  // -1 while nothing is asked
    std::int64_t fence_round_trip_ns;
    std::uint8_t fences_seen;   // DA1 answers since the start write
    std::uint8_t fences_due;    // DA1 fences out whose answers have not come
    bool defaults_answered[2];  // OSC 10 (foreground), OSC 11 (background)
    std::uint16_t defaults[2][3];
    DefaultColours default_colours;
    bool first_fade_over;    // the screen as found is gone: nothing fades with it any more
    bool cursor_asked;       // DECRQSS is out
    bool cursor_questioned;  // DECRQSS went out (kept once the shape is set)
    bool cursor_answered;    // its answer came
    bool cursor_set;         // the PC's cursor shape is set, to be given back
    bool cursor_shape_known;
    std::uint32_t cursor_shape;
    char give_back[colour_give_back_max];
    std::size_t give_back_length;
    // Until when a string answer still owed may come after its fence (colour_takeover_strings_due).
    std::int64_t strings_late_until_ns;
    std::uint32_t start_answers_heard;  // bit n: OSC 4 entry n; bits 16 and 17: OSC 10 and 11
};

// How long the answers to the start write may take before they are given up on.
inline constexpr std::int64_t colour_answers_limit_ns = 3'000'000'000;

// How long a string answer may come after its fence's. A multiplexer (GNU screen) or a proxy may
// answer DA itself at once and pass the colour questions on to the terminal outside it, whose
// answers come a far link's round trip later, which nothing this side measures (the proxy answers
// every fence and status query itself). So each question's answer stays due for eight of the
// start's measured round trips (a slow link's own), at least the floor, which covers a round trip
// of 600 ms (a satellite link) three times over, and at most the ceiling, so that typed Alt+] and
// Alt+P are never held as an answer's opening for long.
inline constexpr std::int64_t colour_strings_late_floor_ns = 2'000'000'000;
inline constexpr std::int64_t colour_strings_late_ceiling_ns = 5'000'000'000;
inline constexpr std::int64_t colour_strings_late_round_trips = 8;

void colour_takeover_reset(ColourTakeover& takeover);
void colour_takeover_asked(ColourTakeover& takeover, std::int64_t now_ns);

// What an answer asks of the caller: bytes to write (DECRQSS, the cursor shape, the palette's
// read-back, the default colours' take-over), and whether the palette path begins.
struct ColourStep {
    std::size_t length;   // bytes written into out
    bool palette_usable;  // the detection just found the palette usable, set as follows:
    PaletteForm form;
    std::uint8_t pairs;  // entries one OSC 4 sets
};
inline constexpr std::size_t colour_step_max = palette_read_back_max + 2 * colour_take_over_max;
ColourStep colour_takeover_take(ColourTakeover& takeover, const TerminalAnswer& answer, std::int64_t now_ns,
                                char* out);
// Time passes: answers that never came are given up on, and the cursor shape that waited for them
// is set (written into out, room for colour_take_over_max bytes).
std::size_t colour_takeover_tick(ColourTakeover& takeover, std::int64_t now_ns, char* out);
// Answers to the start write, DECRQSS or the read-back are still due.
bool colour_takeover_answers_due(const ColourTakeover& takeover);
// An OSC or DCS answer may still come: a fence is out (even past the time limit, as a slow
// link's answers come late), or a question whose answer has not come was sent within the late
// bound (colour_strings_late_floor_ns). A late answer is taken as what it is: once the path is
// decided it changes nothing.
bool colour_takeover_strings_due(const ColourTakeover& takeover, std::int64_t now_ns);
// The first fade is over: default colours that faded with it are given back as answered now
// (written into out, room for colour_take_over_max bytes).
std::size_t colour_takeover_end_first_fade(ColourTakeover& takeover, char* out);

// The cursor shape set again (after a suspend); empty where it was not taken.
std::size_t colour_takeover_again(const ColourTakeover& takeover, char* out);

// Everything given back: the default colours as answered, the cursor shape as found (DECSCUSR 0
// where not known; nothing where it was never set), and the palette's entries wherever the palette path could
// take them (as answered, or OSC 104). Written out ahead, so that a fatal signal's path only writes it.
const char* colour_give_back(const ColourTakeover& takeover, std::size_t& length);

// What the loop asks of the take-over, without reaching into it: the round trip of the start's
// questions to their fence (0 before it came), when the answers to them are given up on (while
// colour_takeover_answers_due), whether the first fade is over, and the palette's entries given
// back alone (palette_give_back: for leaving the palette path in the run).
std::int64_t colour_takeover_round_trip_ns(const ColourTakeover& takeover);
std::int64_t colour_takeover_deadline_ns(const ColourTakeover& takeover);
bool colour_takeover_first_fade_over(const ColourTakeover& takeover);
std::size_t colour_takeover_palette_give_back(const ColourTakeover& takeover, char* out);
