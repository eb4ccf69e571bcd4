#include "pc/terminal/loop/palette_repaint.h"

namespace {

// A palette frame answered this much later than the start's questions repaints too slowly.
constexpr std::int64_t two_frames_ns = 2'000'000'000 / 70;

}  // namespace

void palette_repaint_reset(PaletteRepaint& repaint)
{
    repaint = PaletteRepaint{};
}

void palette_repaint_frame_sent(PaletteRepaint& repaint, std::uint8_t answers_before, std::int64_t now_ns)
{
    if (repaint.timed) return;
    repaint.timed = repaint.waiting = true;
    repaint.answers_before = answers_before;
    repaint.sent_ns = now_ns;
    repaint.queued_until_ns = 0;
}

bool palette_repaint_too_slow(PaletteRepaint& repaint, std::int64_t now_ns, std::int64_t round_trip_ns,
                              std::int64_t& taken_ns)
{
    if (!repaint.waiting) return false;
    if (repaint.answers_before != 0) {
        if (--repaint.answers_before == 0) repaint.queued_until_ns = now_ns;
        return false;
    }
    repaint.waiting = false;
    taken_ns = now_ns - repaint.sent_ns - round_trip_ns;
    if (repaint.queued_until_ns > repaint.sent_ns) taken_ns = now_ns - repaint.queued_until_ns;
    return taken_ns > two_frames_ns;
}
