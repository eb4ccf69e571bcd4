// zykeread --trace on trace files written out byte by byte: one line a record with its time, the
// bytes as C writes them, long masked runs counted, and files that are no trace or cut short.

#include <gtest/gtest.h>

#include <string>

#include "reader_directory.h"

namespace {

// A record: the time in nanoseconds and the length little-endian, as the program writes them.
std::string record(std::uint64_t time_ns, char kind, char flags, const std::string& payload)
{
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>(time_ns >> (8 * i) & 0xFF);
    bytes += kind;
    bytes += flags;
    bytes += static_cast<char>(payload.size() & 0xFF);
    bytes += static_cast<char>(payload.size() >> 8);
    return bytes + payload;
}

const std::string header = "ZYKETRACE 1\n";

class ZykeReadTrace : public ReaderDirectory {};

TEST_F(ZykeReadTrace, EachRecordIsOneLineWithItsTime)
{
    write_file("run.trace",
               header + record(37'000, 'N', 0, "trace: typed and drawn text masked as *") +
                   record(1'500'000'000, 'O', 1, "\x1b[5;29H\x1b[38;5;231m**********\r\n\a\\\x01\x7f\xc3") +
                   record(2'000'123'000, 'I', 1, "*****\r\x1b[4h"));
    const ZykeRun run = zykeread({"--trace", "run.trace"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "    0.000037  note  trace: typed and drawn text masked as *\n"
              "    1.500000  out     35  \\e[5;29H\\e[38;5;231m*{10}\\r\\n\\a\\\\^A^?\\xc3\n"
              "    2.000123  in      10  *****\\r\\e[4h\n");
}

TEST_F(ZykeReadTrace, AFileThatIsNoTraceOrIsCutShortIsNamed)
{
    const std::string whole = header + record(1'000, 'N', 0, "start");
    write_file("record.trace", std::string(438, '\0'));
    write_file("cut.trace", whole + record(2'000, 'O', 0, "abcdef").substr(0, 15));
    write_file("odd.trace", whole + record(2'000, 'X', 0, "?"));
    const ZykeRun run = zykeread({"--trace", "record.trace", "cut.trace", "odd.trace", "missing.trace"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "== record.trace\n"
              "== cut.trace\n"
              "    0.000001  note  start\n"
              "== odd.trace\n"
              "    0.000001  note  start\n");
    EXPECT_EQ(run.err,
              "zykeread: record.trace: not a zykeapp trace\n"
              "zykeread: cut.trace: cut short inside a record\n"
              "zykeread: odd.trace: a record of an unknown kind\n"
              "zykeread: missing.trace: cannot be read\n");
}

}  // namespace
