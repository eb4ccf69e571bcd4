// The handlers given back at the end of a run.

#include "pc/terminal/signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

bool handler_is_default(int number)
{
    struct sigaction action {};
    sigaction(number, nullptr, &action);
    return action.sa_handler == SIG_DFL;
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

TEST(SignalsDeathTest, TheEndGivesBackEveryOtherHandler)
{
    EXPECT_EXIT(
        {
            if (!signals_install()) std::_Exit(1);
            if (handler_is_default(SIGWINCH) || handler_is_default(SIGSEGV)) std::_Exit(2);
            signals_restore_at_end();
            const bool given_back = handler_is_default(SIGWINCH) && handler_is_default(SIGTSTP) &&
                                    handler_is_default(SIGCONT) && handler_is_default(SIGSEGV) &&
                                    handler_is_default(SIGQUIT) && !handler_is_default(SIGHUP);
            std::_Exit(given_back ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
