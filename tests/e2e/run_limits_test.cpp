// The limits on how long a run may be held: no key for --idle-limit seconds, or a terminal that
// takes and answers nothing for --stall-limit seconds while output waits. Either ends the run as
// a hang-up does: "Time is up." below the screen, status 255, the record file as far as it got.
// Short settings here; the defaults are minutes.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "support/app_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

PtyOptions with_arguments(std::vector<std::string> arguments)
{
    PtyOptions options;
    options.arguments = std::move(arguments);
    return options;
}

// The line that the end left above the cursor.
std::string line_above_cursor(const VtermScreen& screen)
{
    const int row = screen.cursor_row();
    if (row < 1) return "";
    return screen.lines()[static_cast<std::size_t>(row - 1)];
}

// Waits for the program to end without reading a byte of what it writes; false if it is still
// running at the timeout.
bool ends_unread(PtySession& app, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (app.running() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    return !app.running();
}

// An applicant who walks away at the second question: the terminal reads and answers, but no key
// comes. The idle limit counts from the last key.
TEST(RunLimits, NoKeyForTheIdleLimitEndsTheRunAsAHangUp)
{
    PtySession app(with_arguments({"--idle-limit=2"}));
    ASSERT_TRUE(go_to_form(app));
    ASSERT_TRUE(answer(app, "Raven\r", 40, 6));
    const Clock::time_point last_key = Clock::now();
    EXPECT_EQ(app.wait_exit(8s), exited_with(255));
    const auto held = Clock::now() - last_key;
    EXPECT_GE(held, 2s);
    EXPECT_LT(held, 5s);
    app.pump(100ms);
    const VtermScreen& screen = app.screen();
    EXPECT_EQ(line_above_cursor(screen), "Time is up." + std::string(69, ' ')) << screen_text(screen);
    EXPECT_EQ(screen.cursor_column(), 0);
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode()));
    EXPECT_EQ(app.read_file("zyke_app.Rav"), "") << "as a hang-up leaves it";
    EXPECT_EQ(app.standard_output(), "");
}

// A terminal that never reads: once the line is full, no update can go out. Only the stall limit
// can end that run (no idle limit is set, as on a local run). Full redraws fill the line whatever
// it holds.
TEST(RunLimits, ATerminalThatNeverReadsIsLetGoAtTheStallLimit)
{
    PtySession app(with_arguments({"--stall-limit=2"}));
    ASSERT_TRUE(app.wait_until_idle("the key wait after the intro"));
    for (int redraw = 0; redraw < 40 && app.running(); ++redraw) {
        app.send_signal(SIGWINCH);  // a full redraw, as after a resize
        std::this_thread::sleep_for(25ms);
    }
    const Clock::time_point last_redraw = Clock::now();
    ASSERT_TRUE(ends_unread(app, 10s)) << "still held 10 s after the line filled";
    const auto held = Clock::now() - last_redraw;
    EXPECT_GE(held, 1s);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
}

// The stall limit never ends a run that is only waiting for a key: no output waits then.
TEST(RunLimits, TheStallLimitLeavesAKeyWaitAlone)
{
    PtySession app(with_arguments({"--stall-limit=1"}));
    ASSERT_TRUE(go_to_form(app));
    app.settle(2500ms, 4s);
    EXPECT_TRUE(app.running());
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
}

}  // namespace
