#include "pc/door/door_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int64_t minute = 60'000'000'000;

TEST(DoorTimeTest, TheBoardsMinutesOrTenIdleMinutesWhicheverComesFirst)
{
    const struct {
        const char* what;
        std::int64_t start;
        std::uint32_t minutes_left;
        std::int64_t last_key;
        std::int64_t ends;
    } cases[] = {
        {"no key yet: ten minutes from the start", 0, 60, 0, 10 * minute},
        {"each key gives ten more minutes", 0, 60, 25 * minute, 35 * minute},
        {"the board's minutes end first", 0, 30, 25 * minute, 30 * minute},
        {"the minutes count from the door's start", 7 * minute, 5, 9 * minute, 12 * minute},
        {"no minutes left: at once", 3 * minute, 0, 3 * minute, 3 * minute},
        {"the largest number of minutes a drop file may hold", 0, 999999, 0, 10 * minute},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(door_time_limit_ns(row.start, row.minutes_left, row.last_key, door_idle_limit_ns),
                  row.ends);
    }
    EXPECT_EQ(door_time_limit_ns(0, 60, 5 * minute, 2 * minute), 7 * minute) << "a sysop's idle limit";
    EXPECT_EQ(door_time_limit_ns(0, 999999, 999999 * minute, door_idle_limit_ns), 999999 * minute)
        << "no overflow";
}

}  // namespace
