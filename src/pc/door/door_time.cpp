#include "pc/door/door_time.h"

std::int64_t door_minutes_end_after(std::int64_t start_ns, std::uint32_t minutes_left)
{
    return start_ns + std::int64_t{minutes_left} * 60'000'000'000;
}

std::int64_t door_time_limit_ns(std::int64_t start_ns, std::uint32_t minutes_left, std::int64_t last_key_ns,
                                std::int64_t idle_limit_ns)
{
    const std::int64_t minutes_end = door_minutes_end_after(start_ns, minutes_left);
    const std::int64_t idle_end = last_key_ns + idle_limit_ns;
    return minutes_end < idle_end ? minutes_end : idle_end;
}
