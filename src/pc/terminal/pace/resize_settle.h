#pragma once

// When the full redraw after a resize goes out. A resize makes the terminal's content unknown, so
// the next update redraws the whole screen; a window dragged by its edge, or a remote client
// that sends window changes as fast as it can, would make every frame such a redraw. A resize
// that comes after a quiet spell is redrawn at once; one that follows another within
// resize_settle_ns holds the redraw until the size has held that long, and never longer than
// resize_hold_limit_ns from the first it held, so a storm of resizes costs about one redraw a
// second and the screen is whole a moment after the last.
//
// The state is pure (times are passed in), so that it is tested on its own.

#include <cstdint>

inline constexpr std::int64_t resize_settle_ns = 100'000'000;
inline constexpr std::int64_t resize_hold_limit_ns = 1'000'000'000;

struct ResizeSettle {
    std::int64_t last_ns;        // the last resize taken; -1 before the first
    std::int64_t held_since_ns;  // the first resize whose redraw is held; -1 when none is
};

void resize_settle_reset(ResizeSettle& settle);
// A resize was taken at now_ns.
void resize_settle_taken(ResizeSettle& settle, std::int64_t now_ns);
// Whether the redraw waits at now_ns; once it does not, the hold is over.
bool resize_settle_holds(ResizeSettle& settle, std::int64_t now_ns);
// When a held redraw may go out; -1 when none is held.
std::int64_t resize_settle_deadline(const ResizeSettle& settle);
