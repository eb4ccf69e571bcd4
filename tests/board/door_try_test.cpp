// deploy/zykeapp-door-try, the guide's way to try the socket door without a board: Debian's telnet client
// connects to it, is put in character mode by its negotiation as a board's would, and completes an
// application whose record holds the keys alone.

#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/app_screen.h"
#include "support/site_copy.h"

namespace {

constexpr const char* telnet_client = "/usr/bin/telnet";

TEST(DoorTry, ATelnetClientCompletesAnApplicationWithoutABoard)
{
    if (access(telnet_client, X_OK) != 0)
        GTEST_SKIP() << "no telnet client (Debian package inetutils-telnet)";
    PtyOptions door;
    door.program = "/usr/bin/python3";
    door.arguments = {deploy_file("zykeapp-door-try"), "0", program_under_test()};
    door.standard_output = PtyOptions::Output::terminal;
    PtySession board(door);
    std::string port;
    ASSERT_TRUE(board.wait_until(
        [&port](const VtermScreen& s) {
            std::smatch found;
            const std::string first = s.lines()[0];
            if (!std::regex_search(first, found, std::regex("waiting on port ([0-9]+)"))) return false;
            port = found[1];
            return true;
        },
        "the script listening"));

    PtyOptions options;
    options.program = telnet_client;
    options.arguments = {"-8", "-E", "-c", "127.0.0.1", port};
    options.standard_output = PtyOptions::Output::terminal;
    options.lang = "";
    options.colorterm = "";
    options.screen_cp437 = true;
    PtySession caller(options);
    ASSERT_TRUE(go_to_form(caller));
    caller.type("Raven\rx\rx\rx\rx\rx\rx\rNx\rx\rx\r");
    ASSERT_TRUE(caller.wait_until(upload_shown, "the upload screen"));
    caller.send("\r");
    EXPECT_EQ(board.wait_exit(10s), exited_with(0));
    const std::string record = board.read_file("zyke_app.Rav");
    ASSERT_EQ(record.size(), 438u);
    EXPECT_EQ(record.substr(0, 7), "\x06Raven\r") << "the handle as typed: no echo, no negotiation in it";
}

}  // namespace
