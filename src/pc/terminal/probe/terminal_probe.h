#pragma once

// What the terminal can do, found by effect over the run and held once, in one record that the
// loop keeps (loop_state.h) and resets with the run: the colours taken over (its palette, default
// colours and cursor shape, colour_takeover.h), the course of the character set question
// (charset_probe.h), whether it is a CTerm (cterm.h), and how far the screen as found has faded
// in its own colours (found_screen_fade.h).

#include <cstddef>

#include "pc/terminal/probe/colour_takeover.h"

struct TerminalProbe {
    ColourTakeover colours;
    std::size_t take_over_bytes;  // the start's questions, whose fence's round trip is timed
    bool charset_asked;           // the character set question is out and its answer has not come
    bool charset_after_switch;    // the question out is the one after the switch to UTF-8
    bool utf8_switched;           // the terminal decodes UTF-8 since the switch
    bool switch_back_owed;        // the switch went out and was not shown to do nothing: ends undo it
    bool cterm;                   // the device attributes named a CTerm
    // The screen as found: the DAC's largest component then, and the fall last shown in the
    // terminal's own colours.
    int found_peak;
    int found_fall_shown;
};

// Nothing found yet: nothing asked, the colours not taken.
void terminal_probe_reset(TerminalProbe& probe);
