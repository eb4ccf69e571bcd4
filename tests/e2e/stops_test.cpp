// The ways a run ends early: the break key, the operating system's break signals, a terminal
// that goes away, a record file that cannot be made, and no terminal at all. Each gives the
// terminal back as it found it.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>

#include "support/app_screen.h"

namespace {

// The settings as found, the cursor visible and in the user's own shape again.
void expect_terminal_as_found(PtySession& app)
{
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode()))
        << "found: " << describe(app.initial_terminal_mode()) << "\nleft:  " << describe(app.terminal_mode());
    EXPECT_TRUE(app.screen().cursor_visible());
    EXPECT_TRUE(cursor_shape_given_back(app.screen())) << app.screen().cursor_shapes().size() << " shapes";
}

TEST(Stops, BreakAtTheIntroWritesCaretCAndEnds255)
{
    PtySession app;
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    EXPECT_TRUE(pc_cursor_shape(app.screen()));
    app.send(keys::ctrl_c);  // the line discipline makes it SIGINT: ISIG stays on
    EXPECT_EQ(app.wait_exit(), exited_with(255));

    const VtermScreen& screen = app.screen();
    EXPECT_EQ(text_at(screen, 1, 1, 3), "^C ") << screen_text(screen);
    // set_text_colour(0) came before the wait: black on the intro's black.
    EXPECT_TRUE(rgb_is(cell_at(screen, 1, 1).foreground, 0, 0, 0));
    EXPECT_TRUE(rgb_is(cell_at(screen, 2, 1).background, 0, 0, 0));
    // "^C" and its line end, then the DOS shell's CR LF: the prompt comes on row 3.
    EXPECT_TRUE(cursor_at(screen, 1, 3)) << screen_text(screen);
    EXPECT_TRUE(intro_shown(screen)) << "the break stop leaves the screen as it is";
    expect_terminal_as_found(app);
    EXPECT_TRUE(app.directory_entries().empty());
    EXPECT_EQ(app.standard_output(), "");
}

// A terminal that has not yet taken the intro when Ctrl-C comes: the line discipline must not throw
// away what is queued for it, or the screen left behind would be missing what it was sent.
TEST(Stops, BreakWhileTheIntroIsStillQueuedLeavesTheWholeIntro)
{
    PtySession app;
    // Nothing read: the first fade ends, and the program waits for a key with the intro queued.
    ASSERT_TRUE(app.wait_until_idle("the key wait after the intro"));
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
    const VtermScreen& screen = app.screen();
    EXPECT_TRUE(intro_shown(screen)) << screen_text(screen);
    EXPECT_EQ(text_at(screen, 1, 1, 2), "^C") << screen_text(screen);
    EXPECT_TRUE(cursor_at(screen, 1, 3)) << screen_text(screen);
    expect_terminal_as_found(app);
}

TEST(Stops, BreakAfterTheHandleLeavesAnEmptyRecordFile)
{
    PtySession app;
    ASSERT_TRUE(go_to_form(app));
    app.type("Bo\r");
    ASSERT_TRUE(
        app.wait_until([](const VtermScreen& s) { return cursor_at(s, 40, 6); }, "the second question"));
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));

    EXPECT_EQ(app.directory_entries(), std::vector<std::string>{"zyke_app._Bo"});
    EXPECT_EQ(app.read_file("zyke_app._Bo"), "");
    const VtermScreen& screen = app.screen();
    EXPECT_EQ(text_at(screen, 40, 6, 3), "^C·") << screen_text(screen);
    EXPECT_TRUE(cursor_at(screen, 1, 8)) << screen_text(screen);
    EXPECT_TRUE(form_shown(screen)) << "the display stays at 50 rows";
    expect_terminal_as_found(app);
}

// SIGTERM and SIGHUP stand for the operating system's break: status 255, nothing written.
struct OsBreakCase {
    const char* name;
    int signal;
    bool in_form;  // at the form's key wait after the handle; otherwise at the intro's
    friend void PrintTo(const OsBreakCase& c, std::ostream* out)
    {
        *out << c.name;
    }
};

class OsBreak : public testing::TestWithParam<OsBreakCase> {};

TEST_P(OsBreak, EndsWith255AndWritesNothing)
{
    PtySession app;
    if (GetParam().in_form) {
        ASSERT_TRUE(go_to_form(app));
        app.type("Raven\r");
        ASSERT_TRUE(
            app.wait_until([](const VtermScreen& s) { return cursor_at(s, 40, 6); }, "the second question"));
    } else {
        ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
        app.settle();
    }
    const std::vector<std::string> shown = app.screen().lines();
    app.send_signal(GetParam().signal);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
    EXPECT_EQ(app.screen().lines(), shown) << screen_text(app.screen());
    expect_terminal_as_found(app);
    EXPECT_EQ(app.standard_output(), "");
    if (GetParam().in_form) {
        EXPECT_EQ(app.read_file("zyke_app.Rav"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, OsBreak,
                         testing::Values(OsBreakCase{"TermAtIntro", SIGTERM, false},
                                         OsBreakCase{"HupAtIntro", SIGHUP, false},
                                         OsBreakCase{"TermInForm", SIGTERM, true},
                                         OsBreakCase{"HupInForm", SIGHUP, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// The link drops: the master side closes, the program's side is hung up (SIGHUP, then reads give
// end of file). It must end through the break stop rather than spin on a dead terminal.
TEST(Stops, TerminalGoneEndsTheRunWith255)
{
    PtySession app;
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.close_master();
    EXPECT_EQ(app.wait_exit(), exited_with(255));
}

// A directory in the way of "zyke_app.___" (the handle is Enter alone): the create fails with
// access denied, even for root, and the run stops right after the handle's Enter, which put the
// cursor on row 4; the line end of every end takes it to row 5. Standard output three ways: a
// pipe, which gets the message alone; a pipe whose reader has gone, where the message is lost but
// the status is still the error's, not SIGPIPE's; and the terminal itself, where the message
// comes on row 5 and the prompt below it.
TEST(Stops, RecordFileThatCannotBeCreatedStopsWithRuntimeError005)
{
    struct Case {
        const char* output_name;
        PtyOptions::Output output;
        int cursor_row;  // after the end
    };
    const Case cases[] = {
        {"a pipe", PtyOptions::Output::pipe, 5},
        {"a pipe nobody reads", PtyOptions::Output::closed_pipe, 5},
        {"the terminal", PtyOptions::Output::terminal, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "standard output on " << c.output_name);
        TemporaryDirectory directory;
        ASSERT_EQ(mkdir((directory.path() + "/zyke_app.___").c_str(), 0755), 0);
        PtyOptions options;
        options.working_directory = directory.path();
        options.standard_output = c.output;
        PtySession app(options);
        ASSERT_TRUE(go_to_form(app));
        app.send(keys::enter);
        EXPECT_EQ(app.wait_exit(), exited_with(5));

        const VtermScreen& screen = app.screen();
        if (c.output == PtyOptions::Output::pipe) {
            const std::string message = app.standard_output();
            EXPECT_TRUE(std::regex_match(message, std::regex("Runtime error 005 at [^\r\n]+\\.\r\n")))
                << message;
        }
        if (c.output == PtyOptions::Output::terminal) {
            EXPECT_EQ(text_at(screen, 1, 5, 21), "Runtime error 005 at ") << screen_text(screen);
        } else {
            EXPECT_TRUE(form_shown(screen)) << screen_text(screen);
        }
        EXPECT_TRUE(cursor_at(screen, 1, c.cursor_row)) << screen_text(screen);
        EXPECT_EQ(text_at(screen, 29, 4, 6), "Handle");
        EXPECT_EQ(text_at(screen, 39, 6, 23), "[" + dots(21) + "]") << "the form went no further";
        EXPECT_EQ(app.directory_entries(), std::vector<std::string>{"zyke_app.___"});
        struct stat in_the_way {};
        ASSERT_EQ(stat((directory.path() + "/zyke_app.___").c_str(), &in_the_way), 0);
        EXPECT_TRUE(S_ISDIR(in_the_way.st_mode));
        expect_terminal_as_found(app);
    }
}

// A terminal that will not take raw mode: the run ends at once with one line and status 1, and
// nothing at all has gone to the terminal.
TEST(Stops, ATerminalThatRefusesRawModeIsToldBeforeAnythingIsDrawn)
{
    PtyOptions options;
    options.environment = {"LD_PRELOAD=" ZYKE_REFUSE_RAW_MODE,
                           "ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0"};
    PtySession app(options);
    const termios before = app.terminal_mode();
    EXPECT_EQ(app.wait_exit(), exited_with(1));
    EXPECT_EQ(app.standard_error(), "zykeapp: the terminal cannot be put in raw mode: Input/output error\n");
    EXPECT_EQ(app.terminal_output(), "");
    EXPECT_EQ(app.standard_output(), "");
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), before));
}

TEST(Stops, NoTerminalToRunOn)
{
    TemporaryDirectory directory;
    const DetachedRun run = run_without_terminal(program_under_test(), directory.path());
    EXPECT_EQ(run.end, exited_with(1));
    EXPECT_EQ(run.standard_error, "zykeapp: no terminal to run on\n");
    EXPECT_EQ(run.standard_output, "");
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(directory.path(), error)) << "it created something";
}

}  // namespace
