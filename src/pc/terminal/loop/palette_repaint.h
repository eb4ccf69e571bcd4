#pragma once

// The first fade frame on the palette path is timed: a terminal that takes more than two frames
// to repaint its palette (urxvt) gets the cells redrawn instead for the rest of the run. The
// frame's time at the terminal is told by the device status answer to its own update. Pure:
// times and counts are handed in.

#include <cstdint>

struct PaletteRepaint {
    bool timed;
    bool waiting;
    std::uint8_t answers_before;  // status answers still due for updates sent before the frame
    std::int64_t sent_ns;
    std::int64_t queued_until_ns;  // the answer before the frame's, when it came
};

void palette_repaint_reset(PaletteRepaint& repaint);

// The first palette frame went out, with this many status answers due before its own; later
// frames are not timed.
void palette_repaint_frame_sent(PaletteRepaint& repaint, std::uint8_t answers_before, std::int64_t now_ns);

// A device status answer came. True when it is the timed frame's and the terminal took more than
// two frames to show it (taken_ns then says how long): its own time at the terminal runs from
// when it was sent less the link's round trip (as the start's questions measured it), or, when
// an earlier update's answer came after the frame went out, from that answer: the frame was
// queued behind that update until then.
bool palette_repaint_too_slow(PaletteRepaint& repaint, std::int64_t now_ns, std::int64_t round_trip_ns,
                              std::int64_t& taken_ns);
