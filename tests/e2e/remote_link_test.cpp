// zykeapp as a remote applicant meets it: a terminal that answers the device status queries
// late, one that never answers, and a link that stops taking output altogether.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "support/app_screen.h"
#include "support/record_builder.h"

namespace {

// The application the runs below type, and the record it must give: the typed keys and nothing
// else, wherever the terminal's answers fell among them.
const char* const typed_application[] = {
    "Kite\r",        "Ann Lee\r", "0113 496\r", "Hull\r", "Coder\r", "Three\r",
    "Beam, Pulse\r", "n",         "Hi\r",       "\r",     "Bye\r",
};
const int next_question_row[] = {6, 8, 10, 12, 13, 15, 18, 23, 24, 25};

std::string expected_record()
{
    return record_of({"Kite\r", "Ann Lee\r", "0113 496\r", "Hull\r", "Coder\r", "Three\r", "Beam, Pulse\r",
                      "N", "", "", "Hi\r", "\r", "Bye\r"});
}

struct RepliesCase {
    const char* name;
    PtyOptions::Replies replies;
};

class RemoteLink : public testing::TestWithParam<RepliesCase> {};

TEST_P(RemoteLink, AWholeApplicationAndNoAnswerLeftForTheShell)
{
    PtyOptions options;
    options.replies = GetParam().replies;
    PtySession app(options);
    ASSERT_TRUE(go_to_form(app));
    for (std::size_t field = 0; field < std::size(next_question_row); ++field) {
        ASSERT_TRUE(answer(app, typed_application[field], 40, next_question_row[field])) << "field " << field;
    }
    app.type(typed_application[std::size(typed_application) - 1]);
    ASSERT_TRUE(app.wait_until([](const VtermScreen& s) { return upload_shown(s) && cursor_at(s, 1, 1); },
                               "the upload screen", 5s));
    const std::string record = expected_record();
    ASSERT_EQ(record.size(), 438u);
    EXPECT_EQ(app.read_file("zyke_app.Kit"), record);

    app.send("\r");
    ASSERT_TRUE(app.wait_until(credits_shown, "the credits", 5s));
    EXPECT_EQ(app.wait_exit(), exited_with(0));
    // Every answer the terminal still owes arrives now, after the program: none may be left
    // unread in the terminal's input, where the shell would read it.
    app.send_replies_now();
    EXPECT_EQ(app.unread_input(), 0u);
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode()));
    EXPECT_TRUE(credits_shown(app.screen())) << screen_text(app.screen());
}

INSTANTIATE_TEST_SUITE_P(Replies, RemoteLink,
                         testing::Values(RepliesCase{"late", PtyOptions::Replies::late},
                                         RepliesCase{"never", PtyOptions::Replies::never}),
                         [](const auto& test) { return std::string(test.param.name); });

// The bytes a process has written so far, from /proc.
std::uint64_t bytes_written(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return 0;
}

// Waits until the program writes no more: the link has taken all it will.
bool wait_until_writing_stops(const PtySession& app)
{
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    std::uint64_t last = bytes_written(app.pid());
    auto unchanged_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(20ms);
        const std::uint64_t now = bytes_written(app.pid());
        if (now != last) {
            last = now;
            unchanged_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - unchanged_since >= 300ms) {
            return true;
        }
    }
    return false;
}

class StalledLink : public testing::TestWithParam<RepliesCase> {};

// The terminal stops reading in the middle of a fade: an answering one holds the program at two
// updates, a silent one lets it fill the line until its writes block. Ctrl-C, then SIGTERM, then
// the terminal reads again: the run ends with 255 and the terminal is given back whole.
TEST_P(StalledLink, BreakAndTerminateGiveTheTerminalBackWhole)
{
    PtyOptions options;
    options.replies = GetParam().replies;
    PtySession app(options);
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.settle();
    app.send(" ");  // the intro's fade to black, then the form: nothing of it is read
    ASSERT_TRUE(wait_until_writing_stops(app));
    app.send(keys::ctrl_c);
    app.send_signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), exited_with(255));

    VtermScreen& screen = app.screen();
    EXPECT_TRUE(screen.cursor_visible()) << screen_text(screen);
    // No sequence or character is left open: the next byte is drawn at the cursor.
    const int row = screen.cursor_row();
    const int column = screen.cursor_column();
    screen.feed("Q");
    EXPECT_EQ(screen.cell(row, column).text, "Q") << screen_text(screen);
    // Autowrap is on again: text at the last column goes on at the start of the next row.
    screen.feed("\x1b[1;80HYZ");
    EXPECT_EQ(screen.cell(0, 79).text, "Y");
    EXPECT_EQ(screen.cell(1, 0).text, "Z");
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode()));
    app.send_replies_now();
    EXPECT_EQ(app.unread_input(), 0u) << "an answer left for the shell";
}

INSTANTIATE_TEST_SUITE_P(Replies, StalledLink,
                         testing::Values(RepliesCase{"answering", PtyOptions::Replies::at_once},
                                         RepliesCase{"silent", PtyOptions::Replies::never}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
