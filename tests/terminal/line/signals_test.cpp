// The handlers given back at the end of a run.

#include "pc/terminal/line/signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>

namespace {

using Handler = void (*)(int);

Handler handler_of(int number)
{
    struct sigaction action {};
    sigaction(number, nullptr, &action);
    return action.sa_handler;
}

// A caller's hang-up reaches the line's reads first and its SIGHUP later: one that comes after
// the run has ended its work leaves the run's own status.
TEST(SignalsDeathTest, ABreakSignalAfterTheEndLeavesTheRunsStatus)
{
    for (const int number : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        EXPECT_EXIT(
            {
                if (!signals_install()) std::_Exit(1);
                signals_restore_at_end();
                raise(number);
                std::exit(255);
            },
            testing::ExitedWithCode(255), "");
    }
}

// The handlers in force before are those after, but for the three that end a run (a sanitizer's
// own SIGSEGV handler among them). Ends the process: 0 when they are.
[[noreturn]] void end_with_the_handlers_given_back()
{
    constexpr int given_back[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGPIPE, SIGSEGV, SIGQUIT};
    constexpr std::size_t count = sizeof given_back / sizeof given_back[0];
    Handler before[count];
    for (std::size_t i = 0; i < count; ++i) before[i] = handler_of(given_back[i]);
    const Handler hang_up_before = handler_of(SIGHUP);
    if (!signals_install() || handler_of(SIGWINCH) == before[0]) std::_Exit(1);
    signals_restore_at_end();
    for (std::size_t i = 0; i < count; ++i)
        if (handler_of(given_back[i]) != before[i]) std::_Exit(2);
    std::_Exit(handler_of(SIGHUP) != hang_up_before ? 0 : 3);
}

TEST(SignalsDeathTest, TheEndGivesBackEveryOtherHandler)
{
    EXPECT_EXIT(end_with_the_handlers_given_back(), testing::ExitedWithCode(0), "");
}

}  // namespace
