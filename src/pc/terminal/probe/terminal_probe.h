#pragma once

// What the terminal can do, found by effect over the run and held once, in one record that the
// loop keeps (loop_state.h) and resets with the run: the colours taken over (its palette, default
// colours and cursor shape, colour_takeover.h), whether it is a CTerm (cterm.h), and whether it
// decodes UTF-8 since the switch (charset_probe.h). The loop asks through these functions and
// reads no field.

#include "pc/terminal/keys/terminal_answer.h"
#include "pc/terminal/probe/colour_takeover.h"

struct TerminalProbe {
    ColourTakeover colours;
    bool cterm;          // the device attributes named a CTerm
    bool utf8_switched;  // the terminal decodes UTF-8 since the switch (charset_probe.h)
    bool may_switch;     // its device attributes allow the switch to UTF-8 (charset_probe.h)
};

// Nothing found yet: nothing asked, the colours not taken.
void terminal_probe_reset(TerminalProbe& probe);

// The device attributes: whether they name a CTerm (checked here, once for every room: the loop
// and a door ask terminal_probe_is_cterm). True when this answer names one.
bool terminal_probe_take_attributes(TerminalProbe& probe, const TerminalAnswer& answer);
bool terminal_probe_is_cterm(const TerminalProbe& probe);
// The switch to UTF-8 (ESC % G) is harmless here: the device attributes said a VT102 or a VT220
// or later. A VT100 by its own account (urxvt, GNU screen, tmux, xterm.js) never gets it: urxvt
// prints its G.
bool terminal_probe_may_switch_charset(const TerminalProbe& probe);

// The character set question after the switch to UTF-8 says the terminal now decodes it.
void terminal_probe_utf8_switch_shown(TerminalProbe& probe);
bool terminal_probe_utf8_switched(const TerminalProbe& probe);
