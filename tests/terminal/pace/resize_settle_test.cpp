// When the redraw after a resize goes out: at once after a quiet spell, once the size holds in a
// storm of resizes, and at least once a second while the storm goes on.

#include "pc/terminal/pace/resize_settle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t ms = 1'000'000;

// Resizes at the given times (ms), then the redraw asked for at each frame (every 10 ms) from the
// first resize until a second after the last: the times at which it was let go.
std::vector<std::int64_t> redraws_of(const std::vector<std::int64_t>& resizes)
{
    ResizeSettle settle;
    resize_settle_reset(settle);
    std::vector<std::int64_t> redraws;
    std::size_t next = 0;
    bool owed = false;
    for (std::int64_t now = resizes.front(); now <= resizes.back() + 1000; now += 1) {
        while (next < resizes.size() && resizes[next] == now) {
            resize_settle_taken(settle, now * ms);
            owed = true;
            ++next;
        }
        if (now % 10 != 0 || !owed) continue;
        if (resize_settle_holds(settle, now * ms)) {
            EXPECT_GT(resize_settle_deadline(settle), now * ms);
            continue;
        }
        redraws.push_back(now);
        owed = false;
    }
    return redraws;
}

std::vector<std::int64_t> every(std::int64_t step, std::int64_t from, std::int64_t to)
{
    std::vector<std::int64_t> times;
    for (std::int64_t t = from; t <= to; t += step) times.push_back(t);
    return times;
}

TEST(ResizeSettle, OneRedrawAtOnceAfterQuietAndOnceTheStormIsOver)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> resizes;
        std::vector<std::int64_t> redraws;
    };
    const Case cases[] = {
        {"one resize", {100}, {100}},
        {"two far apart", {100, 400}, {100, 400}},
        {"two in quick succession: the second waits for the size to hold", {100, 150}, {100, 250}},
        {"a storm of 1000, one a millisecond: at the start, and a second later, after the last",
         every(1, 100, 1099),
         {100, 1110}},
        {"a long storm, one every 20 ms for 3 s: one a second, the last after the last resize",
         every(20, 100, 3100),
         {100, 1120, 2140, 3160}},
        {"a storm that stops: the redraw once the size has held 100 ms", every(5, 100, 300), {100, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redraws_of(c.resizes), c.redraws);
    }
}

TEST(ResizeSettle, NothingHeldAtTheStart)
{
    ResizeSettle settle;
    resize_settle_reset(settle);
    EXPECT_FALSE(resize_settle_holds(settle, 0));
    EXPECT_EQ(resize_settle_deadline(settle), -1);
}

}  // namespace
