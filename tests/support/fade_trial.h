#pragma once

// Two changes of screen of a whole zykeapp run, timed on the far terminal's side of a link, as
// a remote applicant sees them: intro -> form (the key that ends the intro) and form -> upload
// (the Enter that ends the last comment line). Each is timed from the key to the moment the next
// screen has settled (the last byte that reached the terminal before it went quiet); the ideal is
// the fade's 64 frames at 70 Hz.

#include <cstddef>
#include <string>
#include <vector>

#include "support/link_session.h"

inline constexpr double fade_seconds = 64.0 / 70.0;

struct ScreenChange {
    double seconds = 0;              // the key -> the next screen settled
    std::size_t bytes = 0;           // what reached the terminal from the key to then
    std::size_t screen_bytes = 0;    // the next screen's own update and what followed it
    bool shown = false;              // the next screen came, with the cursor where it waits
    int frames_seen = 0;             // levels of the fading screen shown (63 when every frame is)
    std::vector<std::string> cells;  // the settled screen: every cell's text and colours, the cursor
};

struct FadeTrial {
    std::string error;  // empty when every step came
    ScreenChange intro_to_form;
    ScreenChange form_to_upload;
    std::size_t answer_bytes = 0;           // what the terminal answered, in bytes
    ProcessEnd end;                         // after a key on the upload screen: the credits and the end
    double seconds_to_end = 0;              // from that key to the end
    std::vector<std::string> lines_at_end;  // the far terminal's screen, row by row, after the end
    // What the end left of the program's colours in the terminal (colours_not_given_back).
    std::string colours_left;
};

// Runs the command of `options` (zykeapp, or a client that runs it) to the upload screen and
// past it to the end. Keys are sent 0.5 ms after one of the program's frame starts, counted from
// the relay's first read, so that a perfect clock gives 64 frames less 0.5 ms.
FadeTrial run_fade_trial(const LinkOptions& options);

// The break key inside the intro's fade, once `levels` of its levels have reached the terminal
// (a few: on the cell path over a slow link only 7 of them come): how the run ended and what it
// left of the program's colours.
struct BreakTrial {
    std::string error;
    ProcessEnd end;
    std::string colours_left;
};
BreakTrial run_break_in_fade(const LinkOptions& options, int levels = 4);

// Every cell's text and colours, and the cursor, for comparing one settled screen with another.
std::vector<std::string> whole_screen_cells(const VtermScreen& screen);

// The first cell that differs, in words; empty when the screens are the same.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b);
