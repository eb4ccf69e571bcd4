#include "pc/door/door32_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A drop file as Synchronet writes it for a native door on Standard I/O, CR LF ended.
const std::string synchronet_stdio =
    "0\r\n-1\r\n38400\r\nSilent Quarters\r\n7\r\nJo Bloggs\r\nRaven\r\n50\r\n58\r\n1\r\n3\r\n";

struct Door32Case {
    const char* what;
    std::string file;
    bool valid;
    Door32Info info;  // when valid
    unsigned line;    // when not
    const char* what_is_wrong;
};

// The file with line `number` (1-based) replaced.
std::string with_line(std::string file, unsigned number, const std::string& text)
{
    std::size_t start = 0;
    for (unsigned line = 1; line < number; ++line) start = file.find('\n', start) + 1;
    const std::size_t end = file.find('\r', start);
    return file.replace(start, end - start, text);
}

const Door32Case door32_cases[] = {
    {"Synchronet's Standard I/O: local, no handle", synchronet_stdio, true, {0, -1, 58, 1}, 0, nullptr},
    {"LF alone", "2\n-1\n0\nBBS\n1\nName\nAlias\n10\n120\n1\n1\n", true, {2, -1, 120, 1}, 0, nullptr},
    {"a socket handle, the last line unended",
     "2\r\n5\r\n115200\r\nBBS\r\n1\r\nName\r\nAlias\r\n10\r\n30\r\n1\r\n2",
     true,
     {2, 5, 30, 1},
     0,
     nullptr},
    {"serial, mixed line ends, lines after the eleventh",
     "1\n3\r\n9600\nB\n1\nN\nA\n10\n5\n3\n1\r\nmore\nstill more\n",
     true,
     {1, 3, 5, 3},
     0,
     nullptr},
    {"empty text lines and padded numbers", "2 \n 7\n\n\n\n\n\n\n 0 \n2\n\n", true, {2, 7, 0, 2}, 0, nullptr},
    {"ASCII emulation is read, not refused here",
     with_line(synchronet_stdio, 10, "0"),
     true,
     {0, -1, 58, 0},
     0,
     nullptr},

    {"empty", "", false, {}, 1, "the file ends before this line"},
    {"short", "0\r\n-1\r\n38400\r\nBBS\r\n", false, {}, 5, "the file ends before this line"},
    {"ten lines", "0\n-1\n0\nB\n1\nN\nA\n10\n5\n1\n", false, {}, 11, "the file ends before this line"},
    {"a comm type of 3", with_line(synchronet_stdio, 1, "3"), false, {}, 1, "the comm type is not 0, 1 or 2"},
    {"a word for the comm type",
     with_line(synchronet_stdio, 1, "telnet"),
     false,
     {},
     1,
     "the comm type is not 0, 1 or 2"},
    {"an empty comm type",
     with_line(synchronet_stdio, 1, ""),
     false,
     {},
     1,
     "the comm type is not 0, 1 or 2"},
    {"a handle of -2",
     with_line(synchronet_stdio, 2, "-2"),
     false,
     {},
     2,
     "the comm handle is not a number of -1 or more"},
    {"a handle past 32 bits",
     with_line(synchronet_stdio, 2, "4294967296"),
     false,
     {},
     2,
     "the comm handle is not a number of -1 or more"},
    {"a handle with a sign in the middle",
     with_line(synchronet_stdio, 2, "5-"),
     false,
     {},
     2,
     "the comm handle is not a number of -1 or more"},
    {"negative minutes",
     with_line(synchronet_stdio, 9, "-5"),
     false,
     {},
     9,
     "the minutes left are not a number from 0 to 999999"},
    {"minutes with a unit",
     with_line(synchronet_stdio, 9, "58 min"),
     false,
     {},
     9,
     "the minutes left are not a number from 0 to 999999"},
    {"an emulation word",
     with_line(synchronet_stdio, 10, "ANSI"),
     false,
     {},
     10,
     "the emulation is not a number (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP)"},
    {"a NUL inside a name",
     with_line(synchronet_stdio, 6, std::string("Jo\0B", 4)),
     false,
     {},
     6,
     "the line holds a control character (not a text file?)"},
    {"a CR alone inside a line",
     with_line(synchronet_stdio, 4, "Silent\rQuarters"),
     false,
     {},
     4,
     "the line holds a control character (not a text file?)"},
    {"a name of 4,096 bytes",
     with_line(synchronet_stdio, 6, std::string(4096, 'n')),
     true,
     {0, -1, 58, 1},
     0,
     nullptr},
    {"a name of 4,097 bytes",
     with_line(synchronet_stdio, 6, std::string(4097, 'n')),
     false,
     {},
     6,
     "the line is longer than 4,096 bytes"},
    {"a first line cut off by the end of the bytes read",
     std::string(45000, '2'),
     false,
     {},
     1,
     "the line is longer than 4,096 bytes"},
    {"binary",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0\0",
                 10),
     false,
     {},
     1,
     "the line holds a control character (not a text file?)"},
};

TEST(Door32FileTest, ReadsEachFieldOrNamesTheLineThatIsWrong)
{
    for (const Door32Case& row : door32_cases) {
        SCOPED_TRACE(row.what);
        Door32Info info{9, 9, 9, 9};
        Door32Problem problem{0, nullptr, false};
        const bool valid = parse_door32(row.file.data(), row.file.size(), info, problem);
        ASSERT_EQ(valid, row.valid) << "line " << problem.line << ": " << (problem.what ? problem.what : "");
        if (valid) {
            EXPECT_EQ(info.comm_type, row.info.comm_type);
            EXPECT_EQ(info.handle, row.info.handle);
            EXPECT_EQ(info.minutes_left, row.info.minutes_left);
            EXPECT_EQ(info.emulation, row.info.emulation);
        } else {
            EXPECT_EQ(problem.line, row.line);
            EXPECT_STREQ(problem.what, row.what_is_wrong);
        }
    }
}

TEST(Door32FileTest, TheNameMayBeInAnyCase)
{
    EXPECT_TRUE(door32_same_name("DOOR32.SYS", "door32.sys"));
    EXPECT_TRUE(door32_same_name("Door32.Sys", "DOOR32.SYS"));
    EXPECT_FALSE(door32_same_name("DOOR32.SYS", "door32.sy"));
    EXPECT_FALSE(door32_same_name("DOOR32.SYS", "DOOR32.SYSX"));
    EXPECT_FALSE(door32_same_name("DOOR32.SYS", "DOOR33.SYS"));
}

}  // namespace
