#include "pc/terminal/probe/terminal_probe.h"

void terminal_probe_reset(TerminalProbe& probe)
{
    colour_takeover_reset(probe.colours);
    probe.take_over_bytes = 0;
    probe.charset_asked = probe.charset_after_switch = false;
    probe.utf8_switched = probe.switch_back_owed = probe.cterm = false;
    probe.found_peak = probe.found_fall_shown = 0;
}
