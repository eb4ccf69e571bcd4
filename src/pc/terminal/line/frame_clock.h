#pragma once

// The 70 Hz frame clock on the monotonic clock. Frame k starts k/70 s after the epoch, exactly
// (integer nanoseconds, no drift); waits end at the next frame start strictly after "now".

#include <cstdint>

std::int64_t monotonic_now_ns();

// The start of the first frame strictly later than now_ns.
std::int64_t next_frame_start_ns(std::int64_t epoch_ns, std::int64_t now_ns);
