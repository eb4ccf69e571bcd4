// What the signals from outside do to a run in the form: a window resized down to one cell and
// back, a suspend and a continue, and the fatal signals, each seen on the terminal.

#include <termios.h>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "support/app_screen.h"

namespace {

// Every cell of the screen: its text, colours and blink.
struct Picture {
    // Row by row from the top left. The cursor's position is not part of it, so the tests check
    // that separately.
    std::vector<TerminalCell> cells;
};

Picture picture_of(const VtermScreen& screen)
{
    Picture picture;
    for (int row = 0; row < screen.rows(); ++row) {
        for (int column = 0; column < screen.columns(); ++column)
            picture.cells.push_back(screen.cell(row, column));
    }
    return picture;
}

// The size check comes first because the screen may still have another size while a wait polls
// this: one cell against the 4000 of a 50 by 80 screen is a plain mismatch, and the loop never
// indexes past the shorter list.
bool same_picture(const Picture& a, const Picture& b)
{
    if (a.cells.size() != b.cells.size()) return false;
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        const TerminalCell& x = a.cells[i];
        const TerminalCell& y = b.cells[i];
        if (x.text != y.text || x.foreground != y.foreground || x.background != y.background ||
            x.blink != y.blink) {
            return false;
        }
    }
    return true;
}

// The form with "Ra" typed into the handle's box: the cursor on the box's third cell, a dot.
bool form_with_ra(PtySession& app)
{
    if (!go_to_form(app)) return false;
    return answer(app, "Ra", 42, 4);
}

TEST(Signals, ResizeToOneCellShowsTheCursorsCellAndGrowingBackShowsTheWholeForm)
{
    PtySession app;
    ASSERT_TRUE(form_with_ra(app));
    // The picture is the reference for the later comparison, so output must have died down before
    // it is taken.
    app.settle();
    const Picture before = picture_of(app.screen());
    // Taken by value before the resize, as the cell under the cursor has to be found again at 1,1
    // of the tiny screen.
    const TerminalCell dot = cell_at(app.screen(), 42, 4);
    ASSERT_EQ(dot.text, "·");

    app.resize(1, 1);
    ASSERT_TRUE(app.wait_until(
        [&](const VtermScreen& s) {
            const TerminalCell only = s.cell(0, 0);
            return only.text == dot.text && only.foreground == dot.foreground && cursor_at(s, 1, 1);
        },
        "the cursor's cell alone on a 1x1 terminal"));

    app.resize(50, 80);
    ASSERT_TRUE(app.wait_until(
        [&](const VtermScreen& s) { return same_picture(picture_of(s), before) && cursor_at(s, 42, 4); },
        "the whole form again, as it was"));

    // The run goes on where it was.
    EXPECT_TRUE(answer(app, "ven\r", 40, 6));
    // The first "Ra" must have survived both resizes for "ven" to complete it. The 23 columns from
    // 39 are the bracket, five letters, 16 dots and the closing bracket.
    EXPECT_EQ(text_at(app.screen(), 39, 4, 23), "[Raven" + dots(16) + "]");
}

TEST(Signals, SuspendGivesTheTerminalBackAndContinueRedrawsTheForm)
{
    PtySession app;
    ASSERT_TRUE(form_with_ra(app));
    app.settle();
    const Picture before = picture_of(app.screen());

    // Unlike SIGSTOP, this signal can be caught, which gives the program the chance to restore the
    // terminal before it stops.
    app.send_signal(SIGTSTP);
    ASSERT_TRUE(app.wait_until_stopped());
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode()))
        << "while stopped: " << describe(app.terminal_mode());
    EXPECT_TRUE(app.screen().cursor_visible());

    // The shell has the terminal meanwhile and writes on it.
    app.write_as_another_program("\x1b[2J\x1b[H[1]+  Stopped                 zykeapp\r\n$ ");
    // The prompt must be on the screen before the program continues. Otherwise the wait below
    // could match the old form, still there from before the stop, and pass without any redraw.
    ASSERT_TRUE(app.wait_until([](const VtermScreen& s) { return text_at(s, 1, 2, 2) == "$ "; },
                               "the shell's prompt"));

    app.send_signal(SIGCONT);
    ASSERT_TRUE(app.wait_until(
        [&](const VtermScreen& s) { return same_picture(picture_of(s), before) && cursor_at(s, 42, 4); },
        "the form redrawn, as it was"));
    // Both bits must be clear: keys are neither echoed by the terminal nor held back until a whole
    // line is typed.
    EXPECT_EQ(app.terminal_mode().c_lflag & (ECHO | ICANON), 0u) << "raw mode again";
    EXPECT_TRUE(answer(app, "ven\r", 40, 6));
    EXPECT_EQ(text_at(app.screen(), 39, 4, 23), "[Raven" + dots(16) + "]");
}

struct FatalCase {
    const char* name;
    int signal;
    // googletest finds this by argument-dependent lookup and prints the case's name in its
    // messages instead of the raw bytes of the struct.
    friend void PrintTo(const FatalCase& c, std::ostream* out)
    {
        *out << c.name;
    }
};

class FatalSignal : public testing::TestWithParam<FatalCase> {};

// The terminal has to be restored before the process dies, yet the signal must still be what kills
// it, so that a parent sees the true cause. The test therefore checks the end of the process and
// the state of the terminal together.
TEST_P(FatalSignal, GivesTheTerminalBackAndThenKillsTheProcess)
{
    PtySession app;
    ASSERT_TRUE(form_with_ra(app));
    app.settle();
    // Without this, the mode check after the end would also pass for a program that had never
    // changed the terminal.
    ASSERT_FALSE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode())) << "not in raw mode";

    app.send_signal(GetParam().signal);
    const ProcessEnd end = app.wait_exit();
    // A program that caught the signal and then called exit would show up here as exited, whatever
    // status it gave.
    EXPECT_FALSE(end.exited) << describe(end);
    EXPECT_EQ(end.signal, GetParam().signal) << describe(end);
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode()))
        << "found: " << describe(app.initial_terminal_mode()) << "\nleft:  " << describe(app.terminal_mode());
    EXPECT_TRUE(app.screen().cursor_visible());
    EXPECT_TRUE(form_shown(app.screen())) << "the screen stays as it was";
}

// The default action of all three signals ends the process. The last argument turns each name into
// the test's suffix, such as /Segv, so names must be unique and made of characters googletest
// accepts.
INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal,
                         testing::Values(FatalCase{"Segv", SIGSEGV}, FatalCase{"Abrt", SIGABRT},
                                         FatalCase{"Quit", SIGQUIT}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
