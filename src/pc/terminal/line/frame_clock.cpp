#include "pc/terminal/line/frame_clock.h"

#include <ctime>

#include "pc/pc.h"

std::int64_t monotonic_now_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::int64_t next_frame_start_ns(std::int64_t epoch_ns, std::int64_t now_ns)
{
    constexpr std::int64_t second = 1'000'000'000;
    constexpr std::int64_t rate = pc_frames_per_second;
    const std::int64_t elapsed = now_ns < epoch_ns ? -1 : now_ns - epoch_ns;
    // Frame k starts at floor(k * second / rate); the first k whose start is after elapsed.
    std::int64_t frame = elapsed < 0 ? 0 : elapsed * rate / second;
    while (frame * second / rate <= elapsed) ++frame;
    return epoch_ns + frame * second / rate;
}
