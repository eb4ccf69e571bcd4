#include "pc/terminal/probe/terminal_probe.h"

#include "pc/terminal/probe/cterm.h"

void terminal_probe_reset(TerminalProbe& probe)
{
    colour_takeover_reset(probe.colours);
    probe.cterm = false;
    probe.utf8_switched = false;
    probe.may_switch = false;
}

bool terminal_probe_take_attributes(TerminalProbe& probe, const TerminalAnswer& answer)
{
    if (answer.prefix == '?' && answer.parameter_count >= 1)
        probe.may_switch = answer.parameters[0] == 6 || answer.parameters[0] >= 62;
    if (!answer_names_cterm(answer)) return false;
    probe.cterm = true;
    return true;
}

bool terminal_probe_is_cterm(const TerminalProbe& probe)
{
    return probe.cterm;
}

bool terminal_probe_may_switch_charset(const TerminalProbe& probe)
{
    return probe.may_switch && !probe.cterm;
}

void terminal_probe_utf8_switch_shown(TerminalProbe& probe)
{
    probe.utf8_switched = true;
}

bool terminal_probe_utf8_switched(const TerminalProbe& probe)
{
    return probe.utf8_switched;
}
