// What a sysop sees when the door cannot run: one line on standard error (the board's log)
// naming the drop file and its line, status 1, and the caller's terminal untouched. A caller
// whose terminal speaks plain ASCII is told so on the line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/app_screen.h"
#include "support/board.h"

namespace {

enum class Placed { text, fifo, directory };

struct RefusalCase {
    const char* what;
    std::string file_name;  // written into the folder; empty: none
    std::string content;
    std::vector<std::string> arguments;  // after the program's name; {} for --door32 <folder>/DOOR32.SYS
    std::string error;                   // standard error, with FOLDER for the folder's path
    Placed placed = Placed::text;        // what stands at file_name
};

std::string replaced(std::string text, const std::string& folder)
{
    const std::size_t at = text.find("FOLDER");
    if (at != std::string::npos) text.replace(at, 6, folder);
    return text;
}

bool place(const RefusalCase& row, const std::string& folder)
{
    const std::string path = folder + "/" + row.file_name;
    switch (row.placed) {
        case Placed::fifo:
            return mkfifo(path.c_str(), 0600) == 0;
        case Placed::directory:
            return mkdir(path.c_str(), 0700) == 0;
        case Placed::text:
            break;
    }
    return write_text_file(folder, row.file_name, row.content);
}

TEST(DoorRefusal, ABadCommandLineOrDropFileIsOneLineAndStatusOne)
{
    const std::string usage =
        "zykeapp: usage: zykeapp [--door32 DOOR32.SYS] [--idle-limit=SECONDS] [--stall-limit=SECONDS]\n";
    const std::string seconds = "zykeapp: a limit is whole seconds, from 0 to 999999\n";
    const RefusalCase cases[] = {
        {"no drop file", "", "", {}, "zykeapp: FOLDER/DOOR32.SYS: No such file or directory\n"},
        {"a short drop file",
         "DOOR32.SYS",
         "0\r\n-1\r\n38400\r\n",
         {},
         "zykeapp: FOLDER/DOOR32.SYS, line 4: the file ends before this line\n"},
        {"garbled minutes",
         "DOOR32.SYS",
         "0\n-1\n0\nB\n1\nN\nA\n10\nlots\n1\n1\n",
         {},
         "zykeapp: FOLDER/DOOR32.SYS, line 9: the minutes left are not a number from 0 to 999999\n"},
        {"the lower-case name found, and read",
         "door32.sys",
         door32_sys({7, -1, 60, 1}),
         {},
         "zykeapp: FOLDER/door32.sys, line 1: the comm type is not 0, 1 or 2\n"},
        {"a socket handle that is not open",
         "DOOR32.SYS",
         door32_sys({2, 99, 60, 1}),
         {},
         "zykeapp: FOLDER/DOOR32.SYS, line 2: the comm handle 99 is not an open socket of this process\n"},
        {"a 1 MB first line",
         "DOOR32.SYS",
         std::string(1 << 20, '2') + "\r\n-1\r\n",
         {},
         "zykeapp: FOLDER/DOOR32.SYS: line 1 is longer than 4,096 bytes\n"},
        {"a fifo with no writer (it would block in open)",
         "DOOR32.SYS",
         "",
         {},
         "zykeapp: FOLDER/DOOR32.SYS: not a regular file\n",
         Placed::fifo},
        {"a lower-case fifo found by its name",
         "door32.sys",
         "",
         {},
         "zykeapp: FOLDER/door32.sys: not a regular file\n",
         Placed::fifo},
        {"a directory",
         "DOOR32.SYS",
         "",
         {},
         "zykeapp: FOLDER/DOOR32.SYS: not a regular file\n",
         Placed::directory},
        {"a device", "", "", {"--door32", "/dev/zero"}, "zykeapp: /dev/zero: not a regular file\n"},
        {"--door32 without a file", "", "", {"--door32"}, usage},
        {"an unknown option", "", "", {"--dorr32", "x"}, usage},
        {"a limit in words", "", "", {"--idle-limit=ten"}, seconds},
        {"a limit with no number", "", "", {"--stall-limit="}, seconds},
        {"a limit past its largest", "", "", {"--idle-limit=1000000"}, seconds},
        {"a negative limit", "", "", {"--idle-limit=-5"}, seconds},
        {"a limit with its number missing", "", "", {"--idle-limit"}, usage},
        {"a word that is no option", "", "", {"door32"}, usage},
        {"an empty drop file name", "", "", {"--door32="}, usage},
        {"a short option that is none", "", "", {"-x"}, usage},
        {"two drop files", "", "", {"--door32", "a", "--door32", "b"}, usage},
        {"a limit before the drop file, which is still read",
         "DOOR32.SYS",
         "0\r\n",
         {"--idle-limit=600", "--door32", "FOLDER/DOOR32.SYS"},
         "zykeapp: FOLDER/DOOR32.SYS, line 2: the file ends before this line\n"},
        {"the drop file after '=' and a limit as the next word, both read",
         "DOOR32.SYS",
         "0\r\n",
         {"--door32=FOLDER/DOOR32.SYS", "--idle-limit", "600"},
         "zykeapp: FOLDER/DOOR32.SYS, line 2: the file ends before this line\n"},
        {"a limit as the next word, still checked", "", "", {"--stall-limit", "5s"}, seconds},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.what);
        TemporaryDirectory folder;
        if (!row.file_name.empty()) {
            ASSERT_TRUE(place(row, folder.path()));
        }
        PtyOptions options = synchronet_stdio_door(folder.path());
        if (!row.arguments.empty()) {
            options.arguments.clear();
            for (const std::string& argument : row.arguments) {
                options.arguments.push_back(replaced(argument, folder.path()));
            }
        }
        PtySession app(options);
        EXPECT_EQ(app.wait_exit(), exited_with(1));
        EXPECT_EQ(app.standard_error(), replaced(row.error, folder.path()));
        EXPECT_EQ(app.terminal_output(), "") << "the terminal was touched";
        EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode()));
        EXPECT_TRUE(app.directory_entries().size() <= 1);
    }
}

// --help and --version answer on standard output, end with status 0 and leave the terminal alone.
TEST(DoorRefusal, HelpAndVersionGoToStandardOutput)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* output;  // a pattern for the whole of standard output
    };
    const Case cases[] = {
        {{"--help"}, "Usage: zykeapp \\[--door32 FILE\\].*\n  -V, --version .*See zykeapp\\(1\\)\\.\n"},
        {{"-h"}, "Usage: zykeapp .*"},
        {{"--version"}, "zykeapp [0-9]+\\.[0-9]+\\.[0-9]+\n"},
        {{"--idle-limit", "5", "-V"}, "zykeapp [0-9]+\\.[0-9]+\\.[0-9]+\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.arguments.front());
        TemporaryDirectory folder;
        PtyOptions options = synchronet_stdio_door(folder.path());
        options.arguments = row.arguments;
        PtySession app(options);
        EXPECT_EQ(app.wait_exit(), exited_with(0));
        EXPECT_THAT(app.standard_output(), ::testing::MatchesRegex(row.output));
        EXPECT_EQ(app.standard_error(), "");
        EXPECT_EQ(app.terminal_output(), "") << "the terminal was touched";
    }
}

// Emulation 0: the caller gets one plain line, and nothing else is sent or changed.
TEST(DoorRefusal, AnAsciiCallerIsToldTheDoorNeedsAnsi)
{
    TemporaryDirectory folder;
    ASSERT_TRUE(write_text_file(folder.path(), "DOOR32.SYS", door32_sys({0, -1, 60, 0})));
    PtySession app(synchronet_stdio_door(folder.path()));
    EXPECT_EQ(app.wait_exit(), exited_with(1));
    // The cooked pty turns the line's LF into CR LF.
    EXPECT_EQ(app.terminal_output(), "Sorry, this door needs an ANSI terminal.\r\r\n");
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), app.initial_terminal_mode()));
    EXPECT_EQ(app.standard_error(), "");
}

}  // namespace
