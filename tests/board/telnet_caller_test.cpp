// A caller as one would really come: Debian's telnet client on a terminal of its own, connected
// to the stand-in board's socket mode. The board asks for character mode, as a telnet board does;
// the client's own negotiation and line ends then reach the door among the keys.

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/app_screen.h"
#include "support/board.h"

namespace {

constexpr const char* telnet_client = "/usr/bin/telnet";

TEST(TelnetCaller, CompletesAnApplication)
{
    if (access(telnet_client, X_OK) != 0)
        GTEST_SKIP() << "no telnet client (Debian package inetutils-telnet)";
    TemporaryDirectory folder;
    SocketBoard board(folder.path(), {}, true);
    PtyOptions options;
    options.program = telnet_client;
    // 8-bit both ways (the board's CP437), no escape character (Ctrl-] is a key), no .telnetrc.
    options.arguments = {"-8", "-E", "-c", "127.0.0.1", std::to_string(board.port())};
    options.standard_output = PtyOptions::Output::terminal;
    options.lang = "";
    options.colorterm = "";
    options.screen_cp437 = true;
    PtySession caller(options);
    ASSERT_TRUE(board.answer_call());

    ASSERT_TRUE(go_to_form(caller));
    EXPECT_TRUE(form_shown(caller.screen())) << screen_text(caller.screen());
    const char* const answers[] = {"Raven\r",  "Jo Bloggs\r", "0163\r", "Leeds\r",
                                   "Artist\r", "Two\r",       "None\r"};
    const int next_rows[] = {6, 8, 10, 12, 13, 15, 18};
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(answer(caller, answers[i], 40, next_rows[i]));
    ASSERT_TRUE(answer(caller, "n", 40, 23));
    EXPECT_EQ(text_at(caller.screen(), 39, 6, 23), "[Jo Bloggs" + dots(12) + "]")
        << screen_text(caller.screen());
    ASSERT_TRUE(answer(caller, "Hi\r", 40, 24));
    ASSERT_TRUE(answer(caller, "\r", 40, 25));
    caller.type("Bye\r");
    ASSERT_TRUE(caller.wait_until([](const VtermScreen& s) { return upload_shown(s) && cursor_at(s, 1, 1); },
                                  "the upload screen"));
    caller.send("\r");
    ASSERT_TRUE(caller.wait_until(credits_shown, "the credits"));
    EXPECT_EQ(board.wait_exit(), exited_with(0));

    std::ifstream file(folder.path() + "/zyke_app.Rav", std::ios::binary);
    const std::string record((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(record.size(), 438u);
    // Each answer exactly as typed: the client's CR NUL or CR LF is one CR, its negotiation gone.
    EXPECT_EQ(record.substr(0, 7), "\x06Raven\r");
    EXPECT_EQ(record.substr(36, 11), "\x0aJo Bloggs\r");
    EXPECT_EQ(record.substr(72, 6),
              "\x05"
              "0163\r");
    EXPECT_EQ(board.standard_error(), "");
}

}  // namespace
