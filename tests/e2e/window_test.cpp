// The terminal window around the PC's screen: black beyond it in a larger window, a notice on
// the last row of a smaller one that goes when the window is made large enough, and the
// terminal given back (settings, cursor shape, a line end) when the program dies of a signal or
// is suspended.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "support/app_screen.h"

namespace {

struct WindowCase {
    const char* name;
    int rows, columns;
    const char* colorterm;
    const char* term;
    friend void PrintTo(const WindowCase& c, std::ostream* out)
    {
        *out << c.name;
    }
};

// Every cell of the screen read back beyond the first `rows` rows and 80 columns is black; the
// first few that are not make the test fail.
void expect_black_beyond(const VtermScreen& screen, int rows)
{
    int failures = 0;
    for (int y = 1; y <= screen.rows() && failures < 3; ++y) {
        for (int x = y <= rows ? 81 : 1; x <= screen.columns() && failures < 3; ++x) {
            if (!black_cell(screen, x, y)) {
                ADD_FAILURE() << "column " << x << ", row " << y << " is not black\n" << screen_text(screen);
                ++failures;
            }
        }
    }
}

class LargerWindow : public testing::TestWithParam<WindowCase> {};

// Every cell beyond the 80x25 intro, and beyond the 80x50 form, is black, in the colour depth the
// terminal has.
TEST_P(LargerWindow, IsBlackBeyondTheScreen)
{
    PtyOptions options;
    options.rows = GetParam().rows;
    options.columns = GetParam().columns;
    options.colorterm = GetParam().colorterm;
    options.term = GetParam().term;
    PtySession app(options);
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.settle();
    expect_black_beyond(app.screen(), 25);
    app.send("x");
    ASSERT_TRUE(app.wait_until(form_waits_on_handle, "the form"));
    expect_black_beyond(app.screen(), 50);
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargerWindow,
                         testing::Values(WindowCase{"Window80x50", 50, 80, "truecolor", "xterm-256color"},
                                         WindowCase{"Window100x60", 60, 100, "truecolor", "xterm-256color"},
                                         WindowCase{"Window100x60Ansi16", 60, 100, "", "xterm"}),
                         [](const auto& test) { return std::string(test.param.name); });

// A client that claims a window of 65535 x 65535 and then changes its size a thousand times in a
// burst: the screen's corner shows the intro, the form and the upload screen with black beyond,
// the form is whole again after the storm, and the run goes on to the credits and the record.
// (What it costs: tests/bench/window_cost_bench.cpp.)
TEST(Window, AClaimedHugeWindowAndAStormOfResizesShowTheScreenAtItsCorner)
{
    PtyOptions options;
    options.rows = 60;
    options.columns = 100;
    options.claimed_rows = options.claimed_columns = 65535;
    PtySession app(options);
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.settle();
    expect_black_beyond(app.screen(), 25);
    ASSERT_TRUE(go_to_form(app));
    ASSERT_TRUE(answer(app, "Raven\r", 40, 6));
    app.settle();
    expect_black_beyond(app.screen(), 50);
    const std::vector<std::string> form = app.screen().lines();

    app.screen().feed("\x1b[H\x1b[2J");  // the terminal loses its content, as a resize may
    for (int resize = 0; resize < 1000; ++resize) {
        app.claim_size(resize % 2 == 0 ? 65000 : 65535, 65535 - resize % 3);
        if (resize % 50 == 0) app.pump();
    }
    ASSERT_TRUE(app.wait_until([&](const VtermScreen& s) { return s.lines() == form && cursor_at(s, 40, 6); },
                               "the form whole again after the storm"));
    expect_black_beyond(app.screen(), 50);
    ASSERT_TRUE(answer(app, "John\r", 40, 8));
    EXPECT_EQ(text_at(app.screen(), 40, 6, 4), "John");

    // The rest of the application, to the credits.
    for (const auto& [keys, x, y] : {std::tuple{"0163\r", 40, 10},
                                     {"Leeds\r", 40, 12},
                                     {"Artist\r", 40, 13},
                                     {"Two\r", 40, 15},
                                     {"None\r", 40, 18},
                                     {"n", 40, 23},
                                     {"Hi\r", 40, 24},
                                     {"\r", 40, 25}}) {
        ASSERT_TRUE(answer(app, keys, x, y));
    }
    app.type("Bye\r");
    ASSERT_TRUE(app.wait_until(upload_shown, "the upload screen"));
    app.settle();
    expect_black_beyond(app.screen(), 25);
    app.send("\r");
    EXPECT_EQ(app.wait_exit(), exited_with(0));
    EXPECT_TRUE(credits_shown(app.screen())) << screen_text(app.screen());
    EXPECT_EQ(app.read_file("zyke_app.Rav").size(), 438u);
}

class SmallerWindow : public testing::TestWithParam<WindowCase> {};

// The intro in a window too small for it: the notice on the last row and the intro's own last
// row ("Kick Any Key") above it; made 80x25, the window shows the whole intro and no notice.
TEST_P(SmallerWindow, SaysSoUntilItIsMadeLargeEnough)
{
    PtyOptions options;
    options.rows = GetParam().rows;
    options.columns = GetParam().columns;
    PtySession app(options);
    const int last = GetParam().rows;
    ASSERT_TRUE(app.wait_until(
        [&](const VtermScreen& s) {
            return text_at(s, 1, last, s.columns()).find("Make the window 80×25 to see the whole screen") !=
                       std::string::npos &&
                   text_at(s, 24, last - 1, 12) == "-=≡> Kick·An";
        },
        "the notice under the intro's last row", 5s));
    EXPECT_TRUE(rgb_is(cell_at(app.screen(), 1, last).background, 170, 170, 170));
    EXPECT_TRUE(rgb_is(cell_at(app.screen(), 1, last).foreground, 0, 0, 0));

    app.resize(25, 80);
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) {
            return intro_shown(s) && text_at(s, 1, 1, 2) == "▌▌" && cursor_at(s, 1, 1);
        },
        "the whole intro after the resize"));
    app.settle();
    EXPECT_TRUE(intro_shown(app.screen())) << screen_text(app.screen());
    EXPECT_EQ(app.screen().lines()[24].find("Make the window"), std::string::npos);

    app.send("x");  // the form is 80x50: the notice comes back, with the form's size
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) {
            return text_at(s, 18, 25, 45) == "Make the window 80×50 to see the whole screen" &&
                   cursor_at(s, 40, 4);
        },
        "the form's notice"));
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
    EXPECT_EQ(app.screen().lines()[24].find("Make the window"), std::string::npos)
        << "the notice stays after the end\n"
        << screen_text(app.screen());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallerWindow,
                         testing::Values(WindowCase{"Window80x24", 24, 80, "truecolor", "xterm-256color"},
                                         WindowCase{"Window60x25", 25, 60, "truecolor", "xterm-256color"}),
                         [](const auto& test) { return std::string(test.param.name); });

void expect_terminal_given_back(PtySession& app)
{
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode()))
        << "found: " << describe(app.initial_terminal_mode()) << "\nleft:  " << describe(app.terminal_mode());
    EXPECT_TRUE(app.screen().cursor_visible());
    EXPECT_TRUE(cursor_shape_given_back(app.screen()));
}

// A fatal signal from outside: the terminal is given back before the signal's own action, with
// the line end of every end.
TEST(Window, FatalSignalGivesTheTerminalBack)
{
    rlimit no_core{0, 0}, before{};
    getrlimit(RLIMIT_CORE, &before);
    setrlimit(RLIMIT_CORE, &no_core);  // the child inherits it: no core file
    PtySession app;
    setrlimit(RLIMIT_CORE, &before);
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.settle();
    EXPECT_TRUE(pc_cursor_shape(app.screen()));
    app.send_signal(SIGABRT);
    const ProcessEnd end = app.wait_exit();
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.signal, SIGABRT) << describe(end);
    expect_terminal_given_back(app);
    EXPECT_TRUE(cursor_at(app.screen(), 1, 2)) << screen_text(app.screen());
}

// A suspend from outside gives the shell its terminal as found; going on takes it again: raw
// mode, the PC's cursor and the whole screen.
TEST(Window, SuspendGivesTheTerminalBackAndContinueTakesItAgain)
{
    PtySession app;
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.settle();
    app.send_signal(SIGTSTP);
    ASSERT_TRUE(app.wait_until(cursor_shape_given_back, "the cursor's shape given back"));
    app.settle();
    expect_terminal_given_back(app);

    app.screen().feed("\x1b[H\x1b[2Jshell output");  // what the shell writes meanwhile
    app.send_signal(SIGCONT);
    ASSERT_TRUE(app.wait_until([](const VtermScreen& s) { return intro_shown(s) && pc_cursor_shape(s); },
                               "the intro again, with the PC's cursor"));
    EXPECT_FALSE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode())) << "no raw mode";
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
    expect_terminal_given_back(app);
}

}  // namespace
