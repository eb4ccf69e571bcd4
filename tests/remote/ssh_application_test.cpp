// A whole application over a real sshd on loopback, behind a relay that carries the server's
// bytes at 256 KB/s and holds the rest as a network path does: the applicant's keys cross ssh
// and the pty of the server's side, the record comes out byte for byte, and the run ends as it
// does locally. sshd is our own (tests/remote/sshd_up.sh), with the application account's
// include and session script from deploy/, made out for the test's user and directories; the
// test is skipped only when sshd is not there and cannot be installed.

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "remote/ssh_link.h"
#include "support/app_screen.h"
#include "support/link_session.h"
#include "support/record_builder.h"

using namespace std::string_literals;

namespace {

// The one directory the session script made for the connection under `applications`.
std::string connection_directory(const std::string& applications)
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(applications.c_str())) {
        while (const dirent* entry = readdir(directory)) {
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        }
        closedir(directory);
    }
    EXPECT_EQ(names.size(), 1u) << "directories made under " << applications;
    return names.size() == 1 ? applications + "/" + names[0] : "";
}

TEST(SshApplication, WholeApplicationOverASlowLinkStoresTheRecordByteForByte)
{
    TemporaryDirectory directory;
    const std::string applications = directory.path() + "/applications";
    ASSERT_EQ(mkdir(applications.c_str(), 0700), 0);
    const std::string include = make_ssh_recipe(directory.path(), applications, {});
    ASSERT_NE(include, "");
    SshLink ssh(directory.path(), include);
    if (ssh.sshd_status() == 77) GTEST_SKIP() << "sshd cannot be installed here: " << ssh.log();
    ASSERT_EQ(ssh.sshd_status(), 0) << ssh.log();
    ASSERT_TRUE(ssh.relay_listens());

    LinkOptions options;  // 80x50, xterm-256color, truecolor, C.UTF-8 (sent along by ssh)
    // The forced command runs whatever the client asks for.
    options.command = ssh.command("/bin/sh");
    options.working_directory = directory.path();
    options.standard_error_file = directory.path() + "/ssh.log";
    LinkSession link(options);
    ASSERT_EQ(link.error(), "");
    const auto wait_for = [&](const auto& condition, const std::string& what) {
        const bool came = link.wait_until(condition, std::chrono::seconds(60));
        EXPECT_TRUE(came) << "no " << what << "\n"
                          << screen_text(link.screen()) << read_whole(options.standard_error_file);
        return came;
    };
    ASSERT_TRUE(wait_for(intro_shown, "intro"));
    link.send("x");
    ASSERT_TRUE(wait_for(form_waits_on_handle, "form"));

    struct Answer {
        std::string keys;
        int next_x, next_y;  // where the cursor waits once the form has taken them
    };
    const Answer answers[] = {
        {"Raven\r", 40, 6},   {"Jo\x7fhn\r", 40, 8},
        {"0163\r", 40, 10},   {"Leeds\x1bOP\r", 40, 12},  // F1: 0, then 59
        {"Artist\r", 40, 13}, {"Two\r", 40, 15},
        {"Café\r", 40, 18},  // é is 130 in code page 437
        {"n", 40, 23},        {"Hi\r", 40, 24},
        {"\r", 40, 25},
    };
    for (const Answer& answer : answers) {
        link.send(answer.keys);
        ASSERT_TRUE(wait_for([&](const VtermScreen& s) { return cursor_at(s, answer.next_x, answer.next_y); },
                             "cursor at " + std::to_string(answer.next_x) + "," +
                                 std::to_string(answer.next_y) + " after " + answer.keys));
    }
    EXPECT_EQ(text_at(link.screen(), 39, 4, 23), "[Raven" + dots(16) + "]");
    EXPECT_EQ(text_at(link.screen(), 39, 15, 6), "[Café·");
    link.send("Bye\r");
    ASSERT_TRUE(wait_for([](const VtermScreen& s) { return upload_shown(s) && cursor_at(s, 1, 1); },
                         "upload screen"));

    const std::string record = record_of({"Raven\r", "Jo\x08hn\r", "0163\r", "Leeds\x00\x3B\r"s, "Artist\r",
                                          "Two\r", "Caf\x82\r", "N", "", "", "Hi\r", "\r", "Bye\r"});
    EXPECT_EQ(read_whole(connection_directory(applications) + "/zyke_app.Rav"), record);

    link.send("\r");
    // The credits leave the cursor on row 2, and the line end of every end takes it to row 3.
    ASSERT_TRUE(
        wait_for([](const VtermScreen& s) { return credits_shown(s) && cursor_at(s, 1, 3); }, "credits"));
    // They stay until a key, which the session script takes without an echo.
    link.settle(std::chrono::milliseconds(500), std::chrono::seconds(10));
    EXPECT_TRUE(link.running()) << "the session ended with the credits";
    link.send("q");
    EXPECT_EQ(link.wait_exit(std::chrono::seconds(60)), exited_with(0));  // ssh passes on the status
    EXPECT_TRUE(cursor_at(link.screen(), 1, 3)) << screen_text(link.screen());
    EXPECT_TRUE(credits_shown(link.screen())) << screen_text(link.screen());
    EXPECT_TRUE(link.screen().cursor_visible());
}

}  // namespace
