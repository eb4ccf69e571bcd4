#include "pc/door/run_limits.h"

RunLimits run_limits = default_run_limits;

namespace {

// The rest of argument after prefix, or nullptr when it does not begin so.
const char* after(const char* argument, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++argument) {
        if (*argument != *prefix) return nullptr;
    }
    return argument;
}

// Whole seconds, digits only, no larger than the limit's maximum.
bool read_seconds(const char* text, std::int64_t& value)
{
    if (*text == '\0') return false;
    std::int64_t seconds = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
        seconds = seconds * 10 + (*text - '0');
        if (seconds > run_limit_max_seconds) return false;
    }
    value = seconds * run_limit_second_ns;
    return true;
}

}  // namespace

RunLimitOption read_run_limit_option(const char* argument, RunLimits& limits)
{
    std::int64_t* limit = nullptr;
    const char* number = after(argument, "--idle-limit=");
    if (number != nullptr) {
        limit = &limits.idle_ns;
    } else if ((number = after(argument, "--stall-limit=")) != nullptr) {
        limit = &limits.stall_ns;
    } else {
        return RunLimitOption::not_one;
    }
    return read_seconds(number, *limit) ? RunLimitOption::read : RunLimitOption::garbled;
}
