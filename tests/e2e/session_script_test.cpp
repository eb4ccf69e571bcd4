// The SSH account's session script (deploy/zykeapp-session) on a pseudo-terminal, as sshd runs it:
// a directory of the connection's own for zykeapp, and the credits kept on screen after zykeapp
// ends until one key (or the wait's bound), with no echo and the terminal given back as found.

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/app_screen.h"
#include "support/site_copy.h"

namespace {

// The directories the script made under `applications`.
std::vector<std::string> entries_of(const std::string& applications)
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(applications.c_str())) {
        while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(directory);
    }
    return names;
}

std::string read_whole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The script installed for a test: its records under <scratch>/applications, the given program
// as zykeapp, the given bound on the credits' wait.
struct InstalledScript {
    std::string script;
    std::string applications;
};

InstalledScript install_script(const TemporaryDirectory& scratch, const std::string& program,
                               const std::string& credits_wait = "60")
{
    InstalledScript installed{scratch.path() + "/zykeapp-session", scratch.path() + "/applications"};
    EXPECT_EQ(mkdir(installed.applications.c_str(), 0700), 0);
    EXPECT_TRUE(site_copy("zykeapp-session", installed.script,
                          {{"/var/lib/zykeapp/applications", installed.applications},
                           {"zykeapp=/usr/bin/zykeapp", "zykeapp=" + program},
                           {"credits_wait=60", "credits_wait=" + credits_wait}}));
    return installed;
}

// Waits until the script has put the terminal in its no-echo mode and waits in `timeout` for the
// key (a key sent earlier would meet zykeapp's end, or the echo of the cooked terminal it leaves).
bool wait_for_the_key_wait(PtySession& session)
{
    const std::string children =
        "/proc/" + std::to_string(session.pid()) + "/task/" + std::to_string(session.pid()) + "/children";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (session.running() && std::chrono::steady_clock::now() < deadline) {
        session.pump(5ms);
        std::ifstream list(children);
        for (long child = 0; list >> child;) {
            if (read_whole("/proc/" + std::to_string(child) + "/comm") == "timeout\n") return true;
        }
    }
    ADD_FAILURE() << "the script never waited for a key:\n" << screen_text(session.screen());
    return false;
}

PtyOptions session_options(const InstalledScript& installed, const TemporaryDirectory& scratch)
{
    PtyOptions options;
    options.program = "/bin/sh";
    options.arguments = {installed.script};
    options.working_directory = scratch.path();
    options.standard_output = PtyOptions::Output::terminal;
    return options;
}

TEST(SessionScript, WholeApplicationInADirectoryOfItsOwnAndTheCreditsStayUntilAKey)
{
    TemporaryDirectory scratch;
    const InstalledScript installed = install_script(scratch, program_under_test());
    PtySession session(session_options(installed, scratch));
    const termios before = session.terminal_mode();
    ASSERT_TRUE(go_to_form(session));
    session.send("Raven\rJo\rx\rx\rx\rx\rx\rNx\rx\rBye\r");
    ASSERT_TRUE(
        session.wait_until([](const VtermScreen& s) { return upload_shown(s); }, "the upload screen"));
    session.send("\r");
    ASSERT_TRUE(session.wait_until(
        [](const VtermScreen& s) { return credits_shown(s) && cursor_at(s, 1, 3); }, "the credits"));

    const std::vector<std::string> made = entries_of(installed.applications);
    ASSERT_EQ(made.size(), 1u);
    const std::string directory = installed.applications + "/" + made[0];
    struct stat status {};
    ASSERT_EQ(stat(directory.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0750u);
    EXPECT_EQ(read_whole(directory + "/zyke_app.Rav").size(), 438u);

    // zykeapp has ended; the session has not, and shows the credits as zykeapp left them.
    ASSERT_TRUE(wait_for_the_key_wait(session));
    session.settle(300ms);
    EXPECT_TRUE(session.running());
    session.send("q");
    EXPECT_EQ(session.wait_exit(), exited_with(0));
    EXPECT_TRUE(credits_shown(session.screen())) << screen_text(session.screen());
    EXPECT_TRUE(cursor_at(session.screen(), 1, 3)) << "the key was echoed:\n"
                                                   << screen_text(session.screen());
    EXPECT_TRUE(same_terminal_mode(session.terminal_mode(), before))
        << "before: " << describe(before) << "\nafter: " << describe(session.terminal_mode());
}

// A stand-in for zykeapp that leaves a line on the screen and ends with status 7, so that the
// wait after it is tried for each kind of key without a whole application each time.
std::string stand_in(const TemporaryDirectory& scratch)
{
    const std::string path = scratch.path() + "/stand-in";
    std::ofstream(path) << "#!/bin/sh\nprintf 'credits\\r\\n'\nexit 7\n";
    chmod(path.c_str(), 0755);
    return path;
}

TEST(SessionScript, AnyOneKeyEndsTheWaitWithZykeappsStatusAndLeavesNothingBehind)
{
    const struct {
        std::string_view name, keys;
    } cases[] = {
        {"a letter", "q"},
        {"Ctrl-C", keys::ctrl_c},
        {"Enter", keys::enter},
        {"an arrow (three bytes)", keys::up},
        {"a function key (five bytes)", keys::f5},
    };
    for (const auto& key : cases) {
        SCOPED_TRACE(key.name);
        TemporaryDirectory scratch;
        const InstalledScript installed = install_script(scratch, stand_in(scratch));
        PtySession session(session_options(installed, scratch));
        const termios before = session.terminal_mode();
        ASSERT_TRUE(session.wait_until([](const VtermScreen& s) { return text_at(s, 1, 1, 7) == "credits"; },
                                       "the stand-in's line"));
        ASSERT_TRUE(wait_for_the_key_wait(session));
        session.send(key.keys);
        EXPECT_EQ(session.wait_exit(), exited_with(7));
        EXPECT_TRUE(cursor_at(session.screen(), 1, 2)) << screen_text(session.screen());
        EXPECT_EQ(session.unread_input(), 0u) << "bytes of the key left for whatever reads next";
        EXPECT_TRUE(same_terminal_mode(session.terminal_mode(), before))
            << "before: " << describe(before) << "\nafter: " << describe(session.terminal_mode());
    }
}

TEST(SessionScript, WithoutAKeyTheSessionEndsAfterTheWaitsBound)
{
    TemporaryDirectory scratch;
    const InstalledScript installed = install_script(scratch, stand_in(scratch), "1");
    PtySession session(session_options(installed, scratch));
    const termios before = session.terminal_mode();
    ASSERT_TRUE(session.wait_until([](const VtermScreen& s) { return text_at(s, 1, 1, 7) == "credits"; },
                                   "the stand-in's line"));
    EXPECT_EQ(session.wait_exit(5s), exited_with(7));
    EXPECT_TRUE(same_terminal_mode(session.terminal_mode(), before));
}

}  // namespace
