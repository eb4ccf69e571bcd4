#include "pc/terminal/pace/palette_repaint.h"

#include <algorithm>
#include <cstdint>

void palette_repaint_reset(PaletteRepaint& repaint)
{
    repaint = PaletteRepaint{};
}

void palette_repaint_query_sent(PaletteRepaint& repaint, std::int64_t now_ns, bool palette_frame,
                                std::size_t bytes)
{
    if (repaint.outstanding == palette_repaint_queries) return;  // more than pacing lets out
    const int at = (repaint.oldest + repaint.outstanding) % palette_repaint_queries;
    repaint.sent_ns[at] = now_ns;
    repaint.bytes[at] = static_cast<std::uint32_t>(std::min<std::size_t>(bytes, UINT32_MAX));
    repaint.timed[at] = palette_frame && palette_repaint_judging(repaint);
    ++repaint.outstanding;
}

bool palette_repaint_judging(const PaletteRepaint& repaint)
{
    return repaint.verdict == PaletteRepaintVerdict::judging;
}

PaletteRepaintVerdict palette_repaint_answer(PaletteRepaint& repaint, std::int64_t now_ns,
                                             std::int64_t round_trip_ns, std::uint64_t rate_bytes_per_s)
{
    const std::int64_t before = repaint.last_answer_ns;
    repaint.last_answer_ns = now_ns;
    if (repaint.outstanding == 0) return PaletteRepaintVerdict::judging;
    const int at = repaint.oldest;
    repaint.oldest = static_cast<std::uint8_t>((repaint.oldest + 1) % palette_repaint_queries);
    --repaint.outstanding;
    if (!repaint.timed[at] || !palette_repaint_judging(repaint)) return PaletteRepaintVerdict::judging;

    const std::int64_t sent = repaint.sent_ns[at];
    // The frame's own bytes take the link their time after it could start on them, however fast
    // the terminal paints.
    const std::int64_t sending =
        rate_bytes_per_s == 0
            ? 0
            : static_cast<std::int64_t>(std::uint64_t{repaint.bytes[at]} * 1'000'000'000u / rate_bytes_per_s);
    const std::int64_t from = std::max(before, sent + round_trip_ns) + sending;
    repaint.taken_ns[repaint.frames_timed++] = std::max<std::int64_t>(now_ns - from, 0);
    if (repaint.frames_timed < palette_repaint_frames) return PaletteRepaintVerdict::judging;
    int slow = 0;
    for (const std::int64_t taken : repaint.taken_ns) {
        if (taken > palette_repaint_limit_ns) ++slow;
    }
    repaint.verdict =
        2 * slow > palette_repaint_frames ? PaletteRepaintVerdict::slow : PaletteRepaintVerdict::fast;
    return repaint.verdict;
}

std::int64_t palette_repaint_median_ns(const PaletteRepaint& repaint)
{
    if (repaint.frames_timed == 0) return 0;
    // An insertion sort of the few frames: GCC 12 at -O3 takes std::sort's insertion pass over a
    // four-entry array for an access beyond it (-Warray-bounds), which the build makes an error.
    std::int64_t sorted[palette_repaint_frames];
    const std::size_t frames = repaint.frames_timed;
    for (std::size_t count = 0; count < frames; ++count) {
        std::size_t at = count;
        for (; at > 0 && sorted[at - 1] > repaint.taken_ns[count]; --at) sorted[at] = sorted[at - 1];
        sorted[at] = repaint.taken_ns[count];
    }
    return sorted[repaint.frames_timed / 2];
}

void palette_repaint_forget(PaletteRepaint& repaint)
{
    repaint.outstanding = 0;
    repaint.oldest = 0;
}
