// The end of a whole application over the SSH recipe, on links of the rates applicants have:
// nothing the terminal answers may come after the line is given back, where the terminal driver
// would echo it onto the last screen (under the first credits box) or the session script would
// take it for the key that ends the credits. The terminal is a plain one of many setups: it
// answers the device attributes as a VT100 with advanced video (CSI ? 1 ; 2 c), the status and
// the cursor's place, and the client sends no LANG.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "remote/ssh_link.h"
#include "support/fade_trial.h"
#include "support/link_session.h"
#include "support/terminal_kinds.h"

namespace {

constexpr TerminalKind plain_vt100 = {.name = "VT100 with advanced video", .device_attributes = "\x1b[?1;2c"};

// How long the session script shows the credits when no key comes.
constexpr int credits_wait_seconds = 4;

class SshCleanEnd : public testing::TestWithParam<std::size_t> {};

TEST_P(SshCleanEnd, NoAnswerIsEchoedOrTakenForAKeyAfterTheEnd)
{
    TemporaryDirectory directory;
    const std::string applications = directory.path() + "/applications";
    ASSERT_EQ(mkdir(applications.c_str(), 0700), 0);
    const std::string include =
        make_ssh_recipe(directory.path(), applications,
                        {{"credits_wait=60", "credits_wait=" + std::to_string(credits_wait_seconds)}});
    ASSERT_NE(include, "");
    SshLink ssh(directory.path(), include, GetParam());
    if (ssh.sshd_status() == 77) GTEST_SKIP() << "sshd cannot be installed here: " << ssh.log();
    ASSERT_EQ(ssh.sshd_status(), 0) << ssh.log();
    ASSERT_TRUE(ssh.relay_listens());

    LinkOptions options;
    options.command = ssh.command("/bin/sh");
    options.lang = "";
    options.terminal = plain_vt100;
    options.working_directory = directory.path();
    options.standard_error_file = directory.path() + "/ssh.log";
    const FadeTrial trial = run_fade_trial(options);
    ASSERT_EQ(trial.error, "") << read_whole(options.standard_error_file);
    EXPECT_EQ(trial.end, exited_with(0));

    std::string screen;
    for (std::size_t row = 0; row < trial.lines_at_end.size(); ++row) {
        screen += std::to_string(row + 1) + ": " + trial.lines_at_end[row] + "\n";
    }
    ASSERT_GE(trial.lines_at_end.size(), 3u);
    EXPECT_EQ(trial.lines_at_end[2].find_first_not_of(' '), std::string::npos)
        << "row 3, where the prompt comes, holds something\n"
        << screen;
    EXPECT_EQ(screen.find("^["), std::string::npos) << "an answer was echoed\n" << screen;
    // The script's wait ended by its time, not by an answer read as the applicant's key.
    EXPECT_GE(trial.seconds_to_end, credits_wait_seconds) << screen;
}

INSTANTIATE_TEST_SUITE_P(Rates, SshCleanEnd, testing::Values(65536, 98304, 131072, 196608),
                         [](const testing::TestParamInfo<std::size_t>& rate) {
                             return std::to_string(rate.param / 1024) + "KBps";
                         });

}  // namespace
