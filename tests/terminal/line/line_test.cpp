// The line on a pseudo-terminal of the test's own: raw mode is read back, and a terminal that no
// longer takes it says so.

#include "pc/terminal/line/line.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(Line, RawModeIsTakenAndGivenBackAsFound)
{
    int far_end, near_end;
    ASSERT_EQ(openpty(&far_end, &near_end, nullptr, nullptr, nullptr), 0);
    termios found{};
    ASSERT_EQ(tcgetattr(near_end, &found), 0);
    ASSERT_TRUE(line_take_terminal(near_end));
    EXPECT_NE(fcntl(near_end, F_GETFL) & O_NONBLOCK, 0);

    ASSERT_TRUE(line_enter_raw_mode());
    termios raw{};
    ASSERT_EQ(tcgetattr(near_end, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C stays a signal";

    ASSERT_TRUE(line_restore_mode());
    termios back{};
    ASSERT_EQ(tcgetattr(near_end, &back), 0);
    EXPECT_EQ(back.c_lflag, found.c_lflag);
    EXPECT_EQ(back.c_iflag, found.c_iflag);
    line_close();  // closes near_end
    close(far_end);
}

TEST(Line, ATerminalThatHungUpRefusesRawMode)
{
    int far_end, near_end;
    ASSERT_EQ(openpty(&far_end, &near_end, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(line_take_terminal(near_end));
    close(far_end);  // the terminal went away: its settings can no longer be changed
    errno = 0;
    EXPECT_FALSE(line_enter_raw_mode());
    EXPECT_EQ(errno, EIO);
    line_close();
}

TEST(Line, ADescriptorThatIsNoTerminalIsNotTakenAsOne)
{
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    EXPECT_FALSE(line_take_terminal(pipe_ends[0]));
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(line_descriptor(), -1) << "no line is left in use";
    EXPECT_EQ(fcntl(pipe_ends[0], F_GETFD), -1) << "the descriptor is closed";
    close(pipe_ends[1]);
}

// Every byte to a board's socket goes out telnet-escaped, the ones written straight to the line too;
// the same bytes to any other line go as they are.
TEST(Line, BytesToATelnetLineHaveTheirIacDoubled)
{
    for (const bool telnet : {true, false}) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        ASSERT_TRUE(line_attach(ends[0], 25, 80));
        if (telnet) line_use_telnet();
        EXPECT_EQ(line_speaks_telnet(), telnet);
        const std::string bytes = "\xff" + std::string(300, 'a') + "\xff\xff";
        line_write_now(bytes.data(), bytes.size());
        char buffer[1024];
        const ssize_t got = recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT);
        ASSERT_GT(got, 0);
        const std::string expected = telnet ? "\xff\xff" + std::string(300, 'a') + "\xff\xff\xff\xff" : bytes;
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), expected)
            << (telnet ? "telnet" : "plain");
        line_close();
        EXPECT_FALSE(line_speaks_telnet()) << "a line let go speaks telnet no more";
        close(ends[0]);
        close(ends[1]);
    }
}

}  // namespace
