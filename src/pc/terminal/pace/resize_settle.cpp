#include "pc/terminal/pace/resize_settle.h"

#include <algorithm>

void resize_settle_reset(ResizeSettle& settle)
{
    settle = {-1, -1};
}

void resize_settle_taken(ResizeSettle& settle, std::int64_t now_ns)
{
    const bool in_a_storm = settle.last_ns >= 0 && now_ns - settle.last_ns < resize_settle_ns;
    if (!in_a_storm) {
        settle.held_since_ns = -1;
    } else if (settle.held_since_ns < 0) {
        settle.held_since_ns = now_ns;
    }
    settle.last_ns = now_ns;
}

bool resize_settle_holds(ResizeSettle& settle, std::int64_t now_ns)
{
    if (settle.held_since_ns < 0) return false;
    if (now_ns < resize_settle_deadline(settle)) return true;
    settle.held_since_ns = -1;
    return false;
}

std::int64_t resize_settle_deadline(const ResizeSettle& settle)
{
    if (settle.held_since_ns < 0) return -1;
    return std::min(settle.last_ns + resize_settle_ns, settle.held_since_ns + resize_hold_limit_ns);
}
