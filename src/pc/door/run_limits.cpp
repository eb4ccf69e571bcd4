#include "pc/door/run_limits.h"

RunLimits run_limits = default_run_limits;

bool read_run_limit_seconds(const char* text, std::int64_t& limit)
{
    if (*text == '\0') return false;
    std::int64_t seconds = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
        seconds = seconds * 10 + (*text - '0');
        if (seconds > run_limit_max_seconds) return false;
    }
    limit = seconds * run_limit_second_ns;
    return true;
}
