// The command line as read: each option in both of its forms, and what it sets.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/door/door.h"
#include "pc/door/run_limits.h"

namespace {

void read_command_line(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "zykeapp");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    door_read_command_line(static_cast<int>(arguments.size()), argv.data());
}

TEST(CommandLine, EachOptionInBothFormsSetsItsValue)
{
    constexpr std::int64_t second = run_limit_second_ns;
    struct Case {
        std::vector<std::string> arguments;
        std::int64_t idle_ns;
        std::int64_t stall_ns;
        bool door;
    };
    const Case cases[] = {
        {{}, 0, default_stall_limit_ns, false},
        {{"--idle-limit=600"}, 600 * second, default_stall_limit_ns, false},
        {{"--idle-limit", "600"}, 600 * second, default_stall_limit_ns, false},
        {{"--stall-limit", "0", "--idle-limit=9"}, 9 * second, 0, false},
        {{"--idle", "7"}, 7 * second, default_stall_limit_ns, false},  // an unambiguous start
        {{"--door32=DOOR32.SYS"}, 0, default_stall_limit_ns, true},
        {{"--door32", "DOOR32.SYS", "--stall-limit", "60"}, 0, 60 * second, true},
    };
    char folder[] = "/tmp/zyke-command-line.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string drop = std::string(folder) + "/DOOR32.SYS";
    FILE* file = std::fopen(drop.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("0\r\n-1\r\n38400\r\nSynchronet\r\n1\r\nRaven Ashe\r\nRaven\r\n10\r\n60\r\n1\r\n1\r\n", file);
    std::fclose(file);
    for (Case row : cases) {
        for (std::string& argument : row.arguments) {
            if (argument.find("DOOR32.SYS") != std::string::npos)
                argument.replace(argument.find("DOOR32.SYS"), 10, drop);
        }
        SCOPED_TRACE(row.arguments.empty() ? "none" : row.arguments.front());
        read_command_line(row.arguments);
        EXPECT_EQ(run_limits.idle_ns, row.idle_ns);
        EXPECT_EQ(run_limits.stall_ns, row.stall_ns);
        EXPECT_EQ(door_settings.active, row.door);
        if (row.door) {
            EXPECT_EQ(door_settings.minutes_left, 60u);
        }
    }
    std::remove(drop.c_str());
    rmdir(folder);
}

}  // namespace
