// Whole runs of zykeapp on an 80x50 pseudo-terminal, typed as a terminal sends the keys, from
// the first fade to the credits: the screens, the echoes, the record file byte by byte, the exit
// status and the terminal's settings afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/app_screen.h"
#include "support/record_builder.h"
#include "support/terminal_kinds.h"

using namespace std::string_literals;
using namespace std::chrono_literals;

namespace {

void expect_echo_colours(const VtermScreen& screen, int x, int y)
{
    const TerminalCell cell = cell_at(screen, x, y);
    EXPECT_TRUE(rgb_is(cell.foreground, 85, 85, 85))
        << "the echo at column " << x << ", row " << y << " is not dark grey in 24-bit colour";
    EXPECT_TRUE(rgb_is(cell.background, 0, 0, 0));
}

// The first run's answers as the form shows them, read before the last fields.
void expect_form_echoes(const VtermScreen& screen)
{
    EXPECT_EQ(text_at(screen, 39, 4, 23), "[Raven" + dots(16) + "]");
    EXPECT_EQ(text_at(screen, 39, 6, 23), "[Jhn" + dots(18) + "]");
    EXPECT_EQ(text_at(screen, 39, 8, 14), "[0163 K2" + dots(5) + "]");  // 0 is a blank cell
    EXPECT_EQ(text_at(screen, 39, 10, 28), "[Leeds ;" + dots(19) + "]");
    EXPECT_EQ(text_at(screen, 39, 12, 23), "[Artist" + dots(15) + "]");
    EXPECT_EQ(text_at(screen, 39, 13, 18), "[Two" + dots(13) + "]");
    // 36 dots: keys 1-35 on columns 40-74, every later key on column 75; the bracket stays.
    EXPECT_EQ(text_at(screen, 39, 15, 38), "[abcdefghijklmnopqrstuvwxyzABCDEFGHIZ]");
    EXPECT_EQ(text_at(screen, 39, 18, 3), "[N]");
    EXPECT_EQ(text_at(screen, 39, 20, 23), "[" + dots(21) + "]");  // not asked after "N"
    EXPECT_EQ(text_at(screen, 39, 21, 14), "[" + dots(12) + "]");
    for (const auto& [x, y] : {std::pair{40, 6}, {42, 6}, {44, 8}, {46, 10}, {75, 15}, {40, 18}}) {
        expect_echo_colours(screen, x, y);
    }
    EXPECT_TRUE(rgb_is(cell_at(screen, 43, 6).foreground, 255, 255, 255)) << "a dot keeps its white";
}

TEST(WholeRun, AnswerNoFromIntroToCredits)
{
    PtySession app;  // 80x50, TERM=xterm-256color COLORTERM=truecolor LANG=C.UTF-8
    const termios before = app.terminal_mode();

    // The program's first output goes out as its frame clock starts; the intro follows the first
    // fade, so it is never part of that first output.
    ASSERT_TRUE(app.wait_until([&](const VtermScreen&) { return !app.terminal_output().empty(); },
                               "the first output", 5s));
    EXPECT_FALSE(intro_shown(app.screen())) << screen_text(app.screen());
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    ASSERT_TRUE(
        app.wait_until([](const VtermScreen& s) { return cursor_at(s, 1, 1); }, "the cursor at the top"));
    EXPECT_TRUE(pc_cursor_shape(app.screen()));
    // The intro is 80x25 on a 50-row terminal: the rows below are blank.
    EXPECT_EQ(text_at(app.screen(), 1, 26, 80), std::string(80, ' '));
    EXPECT_TRUE(rgb_is(cell_at(app.screen(), 21, 19).foreground, 255, 255, 255));
    EXPECT_TRUE(app.directory_entries().empty());

    app.send("x");
    ASSERT_TRUE(app.wait_until([](const VtermScreen& s) { return form_shown(s) && cursor_at(s, 40, 4); },
                               "the form with the cursor in the handle's box"));
    EXPECT_EQ(text_at(app.screen(), 40, 4, 21), dots(21));

    answer(app, "Raven\r", 40, 6);
    // The record file exists, empty, from the end of the handle on.
    EXPECT_EQ(app.directory_entries(), std::vector<std::string>{"zyke_app.Rav"});
    EXPECT_EQ(app.read_file("zyke_app.Rav"), "");

    answer(app, "Jo\x7fhn\r", 40, 8);
    app.type("0163");
    app.send(keys::left);
    answer(app, "2\r", 40, 10);
    app.type("Leeds");
    app.send(keys::f1);
    answer(app, "\r", 40, 12);
    answer(app, "Artist\r", 40, 13);
    answer(app, "Two\r", 40, 15);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    answer(app, letters + "\r", 40, 18);
    app.type("x");
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) { return text_at(s, 40, 18, 1) == "X" && cursor_at(s, 40, 18); },
        "the refused X and the question asked again"));
    answer(app, "n", 40, 23);
    expect_form_echoes(app.screen());
    answer(app, "Hi\r", 40, 24);
    answer(app, "\r", 40, 25);
    app.type("Bye\r");
    ASSERT_TRUE(app.wait_until([](const VtermScreen& s) { return upload_shown(s) && cursor_at(s, 1, 1); },
                               "the upload screen"));

    const std::string record =
        record_of({"Raven\r", "Jo\x08hn\r", "0163\x00\x4B"s + "2\r", "Leeds\x00\x3B\r"s, "Artist\r", "Two\r",
                   letters.substr(0, 50), "N", "", "", "Hi\r", "\r", "Bye\r"});
    EXPECT_EQ(app.directory_entries(), std::vector<std::string>{"zyke_app.Rav"});
    EXPECT_EQ(app.read_file("zyke_app.Rav"), record);

    app.send("\r");
    EXPECT_EQ(app.wait_exit(), exited_with(0));
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), before))
        << "before: " << describe(before) << "\nafter:  " << describe(app.terminal_mode());
    const VtermScreen& screen = app.screen();
    EXPECT_TRUE(credits_shown(screen)) << screen_text(screen);
    // The credits leave the cursor on row 2; the DOS shell's CR LF puts the prompt on row 3, the
    // blank row between the credits' boxes.
    EXPECT_TRUE(cursor_at(screen, 1, 3)) << screen_text(screen);
    EXPECT_TRUE(cursor_shape_given_back(screen));
    // A 50-row terminal starts as 80x50 and ends there: only the credits' rows are written.
    EXPECT_EQ(text_at(screen, 1, 3, 80), std::string(80, ' '));
    for (int y = 7; y <= 50; ++y) EXPECT_EQ(text_at(screen, 1, y, 80), std::string(80, ' ')) << "row " << y;
    // The start colours are the standard ones: white frame lines, dark grey letters.
    EXPECT_TRUE(rgb_is(cell_at(screen, 21, 1).foreground, 255, 255, 255));
    EXPECT_TRUE(rgb_is(cell_at(screen, 24, 1).foreground, 85, 85, 85));
    EXPECT_EQ(app.standard_output(), "");
    EXPECT_EQ(app.standard_error(), "");
}

// "y" brings the board's two fields; control keys and keys without a character code go into the
// record as the keyboard gave them.
TEST(WholeRun, AnswerYesWithBoardFieldsAndControlKeys)
{
    PtySession app;
    const termios before = app.terminal_mode();
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));

    // A key without a character code leaves its scan code for the form: Left is 0, then 75 ("K").
    app.send(keys::left);
    ASSERT_TRUE(app.wait_until([](const VtermScreen& s) { return form_shown(s) && cursor_at(s, 41, 4); },
                               "the form with the left arrow's K in the handle"));
    EXPECT_EQ(text_at(app.screen(), 40, 4, 1), "K");

    answer(app, "ob\r", 40, 6);
    answer(app, "\r", 40, 8);
    answer(app, "123\r", 40, 10);
    answer(app, "York\r", 40, 12);
    answer(app, "Coder\r", 40, 13);
    answer(app, "Lots\r", 40, 15);
    answer(app, "None\r", 40, 18);
    answer(app, "y", 40, 20);
    EXPECT_EQ(text_at(app.screen(), 40, 18, 2), "Y]");
    answer(app, "Silent Quarters\r", 40, 21);
    answer(app, "\r", 40, 23);

    // Escape alone (no more bytes within the key parser's wait), then what would be a clear screen,
    // and control keys that a cooked terminal would act on: Tab, Ctrl-Z, Ctrl-\, Ctrl-S, Ctrl-Q.
    app.send(keys::escape);
    app.settle(100ms);
    answer(app, "[2J\t\x1a\x1c\x13\x11", 49, 23);
    EXPECT_EQ(text_at(app.screen(), 40, 23, 10), "←[2J○→∟‼◄·");
    expect_echo_colours(app.screen(), 40, 23);
    EXPECT_TRUE(form_shown(app.screen())) << screen_text(app.screen());
    answer(app, "\r", 40, 24);

    // The bell beeps and keeps the cursor, so the backspace after it leaves the cursor in place.
    app.type("ab\x07");
    app.wait_until([](const VtermScreen& s) { return s.bells() == 1 && cursor_at(s, 42, 24); }, "the bell");
    answer(app,
           "\x7f"
           "c\r",
           40, 25);
    EXPECT_EQ(text_at(app.screen(), 40, 24, 4), "abc·");

    app.send(keys::f5);  // 0, then 63 ("?")
    app.type("\r");
    ASSERT_TRUE(app.wait_until([](const VtermScreen& s) { return upload_shown(s) && cursor_at(s, 1, 1); },
                               "the upload screen"));

    const std::string record = record_of({"Kob\r", "\r", "123\r", "York\r", "Coder\r", "Lots\r", "None\r",
                                          "Y", "Silent Quarters\r", "\r", "\x1b[2J\t\x1a\x1c\x13\x11\r",
                                          "ab\x07\x08"
                                          "c\r",
                                          "\x00?\r"s});
    EXPECT_EQ(app.directory_entries(), std::vector<std::string>{"zyke_app.Kob"});
    EXPECT_EQ(app.read_file("zyke_app.Kob"), record);

    app.send(keys::f1);
    EXPECT_EQ(app.wait_exit(), exited_with(0));
    EXPECT_TRUE(credits_shown(app.screen())) << screen_text(app.screen());
    EXPECT_TRUE(cursor_at(app.screen(), 1, 3)) << screen_text(app.screen());
    EXPECT_TRUE(cursor_shape_given_back(app.screen()));
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), before))
        << "before: " << describe(before) << "\nafter:  " << describe(app.terminal_mode());
}

// The answers after the town (group, other groups, No to the SysOp question, the three
// comments) as the form asks them, the last comment's Enter, and the upload screen after it.
bool answer_to_the_upload_screen(PtySession& app, const char* comment1, const char* comment2,
                                 const char* comment3)
{
    answer(app, "Artist\r", 40, 13);
    answer(app, "Two\r", 40, 15);
    answer(app, "Groups\r", 40, 18);
    answer(app, "n", 40, 23);
    answer(app, comment1, 40, 24);
    answer(app, comment2, 40, 25);
    app.type(comment3);
    return app.wait_until([](const VtermScreen& s) { return upload_shown(s) && cursor_at(s, 1, 1); },
                          "the upload screen");
}

// Alt+] and Alt+P with a digit after them, typed in a field while the terminal answers each
// frame's status query: the keys they are, nothing lost and nothing of the answers typed.
TEST(WholeRun, AltBracketOrAltPAndADigitGoIntoTheRecordAsTyped)
{
    PtySession app;
    ASSERT_TRUE(go_to_form(app));
    answer(app, "Raven\r", 40, 6);
    answer(app, "Jo\r", 40, 8);
    answer(app, "2\r", 40, 10);
    app.send("\x1b]");  // Alt+], as a terminal sends it
    app.type("1Leeds");
    app.send("\x1bP");  // Alt+P
    answer(app, "0\r", 40, 12);
    ASSERT_TRUE(answer_to_the_upload_screen(app, "Hi\r", "\r", "Bye\r"));
    // Each Alt key is 0, then its scan code: 27 for ], 25 for P.
    const std::string town = "\x00\x1b"s + "1Leeds" + "\x00\x19"s + "0\r";
    EXPECT_EQ(app.read_file("zyke_app.Rav"), record_of({"Raven\r", "Jo\r", "2\r", town, "Artist\r", "Two\r",
                                                        "Groups\r", "N", "", "", "Hi\r", "\r", "Bye\r"}));
    app.send("\r");
    EXPECT_EQ(app.wait_exit(), exited_with(0));
}

// SyncTERM (a CTerm by its device attributes) sends Delete as DEL and Backspace as BS: the
// record has the Delete key (0, 83) and the Backspace as typed, where xterm's DEL is Backspace.
TEST(WholeRun, ACtermsDeleteKeyIsDelete)
{
    PtyOptions options;
    options.terminal = terminal_kinds::cterm_1326;
    PtySession app(options);
    ASSERT_TRUE(go_to_form(app));
    answer(app, "Raven\r", 40, 6);
    answer(app, "Jo\x7fh\bn\r", 40, 8);
    answer(app, "2\r", 40, 10);
    answer(app, "\r", 40, 12);
    ASSERT_TRUE(answer_to_the_upload_screen(app, "\r", "\r", "\r"));
    const std::string name = "Jo\x00"s + "Sh\bn\r";
    EXPECT_EQ(app.read_file("zyke_app.Rav"), record_of({"Raven\r", name, "2\r", "\r", "Artist\r", "Two\r",
                                                        "Groups\r", "N", "", "", "\r", "\r", "\r"}));
}

// GNU screen inside xterm answers the device attributes and the cursor position itself, and
// xterm's answer to the default background comes through after them, at once or a far link's
// round trip later: it is an answer, never keys, so the intro waits for its key and the record
// (and the file's name) is exact.
TEST(WholeRun, AColourAnswerPassedOnAfterAMultiplexersOwnAnswersIsNeverTyped)
{
    for (const int delay_ms : {0, 400}) {
        SCOPED_TRACE(delay_ms);
        TerminalKind kind = terminal_kinds::screen_in_xterm;
        kind.outside_answers_delay_ms = delay_ms;
        PtyOptions options;
        options.terminal = kind;
        PtySession app(options);
        ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
        // The late answer has come and gone by now, and the intro still waits for its key.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms + 300));
        ASSERT_TRUE(app.wait_until(intro_shown, "the intro, still", 1s));
        ASSERT_TRUE(go_to_form(app));
        answer(app, "Raven\r", 40, 6);
        answer(app, "Jo\r", 40, 8);
        answer(app, "2\r", 40, 10);
        answer(app, "Leeds\r", 40, 12);
        ASSERT_TRUE(answer_to_the_upload_screen(app, "\r", "\r", "\r"));
        EXPECT_EQ(app.read_file("zyke_app.Rav"),
                  record_of({"Raven\r", "Jo\r", "2\r", "Leeds\r", "Artist\r", "Two\r", "Groups\r", "N", "",
                             "", "\r", "\r", "\r"}));
        app.send("\r");
        EXPECT_EQ(app.wait_exit(), exited_with(0));
    }
}

// A whole application pasted in one write: far more keys than the keyboard buffer holds, and
// every one of them arrives, in order.
TEST(WholeRun, ApplicationPastedInOneGoLosesNoKey)
{
    PtySession app;
    ASSERT_TRUE(go_to_form(app));
    const std::string groups = "Crest, Pulse, Fire, Ice, Dust, Rust, Mist, Frost, Haze";
    app.send("Pasta\rPat Smith\r01632 960999\rSheffield, South Yorkshire\rArtist\rAll of it\r" + groups +
             "\rNNo comment\rStill none\rThe end\r");
    ASSERT_TRUE(app.wait_until([](const VtermScreen& s) { return upload_shown(s) && cursor_at(s, 1, 1); },
                               "the upload screen"));

    const std::string record = record_of(
        {"Pasta\r", "Pat Smith\r", "01632 960999\r", "Sheffield, South Yorkshire\r", "Artist\r",
         "All of it\r", groups.substr(0, 50), "N", "", "", "No comment\r", "Still none\r", "The end\r"});
    EXPECT_EQ(app.read_file("zyke_app.Pas"), record);
    app.send("\r");
    EXPECT_EQ(app.wait_exit(), exited_with(0));
}

}  // namespace
