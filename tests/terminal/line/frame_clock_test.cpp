#include "pc/terminal/line/frame_clock.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t second = 1'000'000'000;

TEST(FrameClock, NextFrameStartIsStrictlyLaterAndOnTheSeventiethOfASecond)
{
    const std::int64_t epoch = 5 * second;
    const struct {
        std::int64_t now;
        std::int64_t expected;
    } cases[] = {
        {epoch, epoch + second / 70},                    // at a frame start: the next one
        {epoch + 1, epoch + second / 70},                // just after it
        {epoch + second / 70 - 1, epoch + second / 70},  // just before the next
        {epoch + second / 70, epoch + 2 * second / 70},
        {epoch + second / 140 * 3, epoch + 2 * second / 70},             // in mid-frame
        {epoch + second, epoch + 71 * second / 70},                      // frame 70 starts on the second
        {epoch + 3600 * second, epoch + (3600 * 70 + 1) * second / 70},  // no drift after an hour
        {epoch - 7, epoch},                                              // before the epoch
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_frame_start_ns(epoch, c.now), c.expected) << "now " << c.now - epoch;
        EXPECT_GT(next_frame_start_ns(epoch, c.now), c.now);
    }
}

TEST(FrameClock, SixtyFourFramesFromAFrameStartLast64Seventieths)
{
    const std::int64_t epoch = 0;
    std::int64_t now = 0;
    for (int frame = 0; frame < 64; ++frame) now = next_frame_start_ns(epoch, now);
    EXPECT_EQ(now, 64 * second / 70);
}

}  // namespace
