#include "pc/trace/run_end.h"

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t named = static_cast<std::sig_atomic_t>(RunEnd::none);

const char* cause_text(RunEnd cause)
{
    switch (cause) {
        case RunEnd::break_key:
            return "the break key (Ctrl-C)";
        case RunEnd::sighup:
            return "SIGHUP, the hang-up signal";
        case RunEnd::sigterm:
            return "SIGTERM, the termination signal";
        case RunEnd::idle_limit:
            return "the idle limit: no key for that long";
        case RunEnd::stall_limit:
            return "the stall limit: the terminal took no output for that long";
        case RunEnd::door_time:
            return "the door's time: the caller's minutes are used up";
        case RunEnd::line_closed:
            return "the line closed (end of file, or an error on it)";
        case RunEnd::none:
            break;
    }
    return nullptr;
}

}  // namespace

void run_end_name(RunEnd cause)
{
    if (named == static_cast<std::sig_atomic_t>(RunEnd::none)) named = static_cast<std::sig_atomic_t>(cause);
}

RunEnd run_end_named()
{
    return static_cast<RunEnd>(named);
}

void run_end_reset()
{
    named = static_cast<std::sig_atomic_t>(RunEnd::none);
}

void run_end_describe(RunEnd cause, unsigned status, char (&text)[run_end_text_max])
{
    const char* why = cause_text(cause);
    if (status == 0) {
        std::snprintf(text, sizeof text, "end: the application is complete, exit status 0");
    } else if (status != 1 && status != 255) {
        std::snprintf(text, sizeof text, "end: a file operation failed (runtime error %u), exit status %u",
                      status, status);
    } else if (why != nullptr) {
        std::snprintf(text, sizeof text, "end: %s, exit status %u", why, status);
    } else {
        std::snprintf(text, sizeof text, "end: exit status %u", status);
    }
}
