#include "pc/terminal/probe/terminal_probe.h"

#include "pc/terminal/probe/cterm.h"

void terminal_probe_reset(TerminalProbe& probe)
{
    colour_takeover_reset(probe.colours);
    probe.cterm = false;
    probe.utf8_switched = false;
}

bool terminal_probe_take_attributes(TerminalProbe& probe, const TerminalAnswer& answer)
{
    if (!answer_names_cterm(answer)) return false;
    probe.cterm = true;
    return true;
}

bool terminal_probe_is_cterm(const TerminalProbe& probe)
{
    return probe.cterm;
}

void terminal_probe_utf8_switch_shown(TerminalProbe& probe)
{
    probe.utf8_switched = true;
}

bool terminal_probe_utf8_switched(const TerminalProbe& probe)
{
    return probe.utf8_switched;
}
