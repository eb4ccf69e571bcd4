#include "pc/terminal/line/telnet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

// The filter's output for the input given as these reads, one after another.
std::string filtered(const std::vector<std::string_view>& reads)
{
    TelnetFilter filter;
    telnet_reset(filter);
    std::string out;
    for (std::string_view read : reads) {
        std::vector<std::uint8_t> buffer(read.size());
        const std::size_t length = telnet_filter_input(
            filter, reinterpret_cast<const std::uint8_t*>(read.data()), read.size(), buffer.data());
        EXPECT_LE(length, read.size());
        out.append(reinterpret_cast<const char*>(buffer.data()), length);
    }
    return out;
}

// Every way of cutting the input into two reads gives the same bytes.
std::string filtered_split_everywhere(std::string_view input)
{
    const std::string whole = filtered({input});
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
        EXPECT_EQ(filtered({input.substr(0, cut), input.substr(cut)}), whole) << "cut after byte " << cut;
    }
    return whole;
}

struct TelnetCase {
    const char* what;
    std::string_view input;
    std::string_view typed;
};

// As a telnet client sends typed answers: IAC is 0xFF, WILL FB, WONT FC, DO FD, DONT FE, SB FA,
// SE F0, NOP F1, AYT F6, IP F4.
const TelnetCase telnet_cases[] = {
    {"plain text", "Raven\r", "Raven\r"},
    {"CR NUL is Enter", "Raven\r\0Jo\r\0"sv, "Raven\rJo\r"},
    {"CR LF is Enter", "Raven\r\nJo\r\n", "Raven\rJo\r"},
    {"CR then a letter keeps both", "a\rb", "a\rb"},
    {"LF alone stays", "a\nb", "a\nb"},
    {"CR CR is two Enters", "\r\r\0"sv, "\r\r"},
    {"IAC IAC is 0xFF",
     "a\xff\xff"
     "b",
     "a\xff"
     "b"},
    {"options inside an answer", "Ra\xff\xfb\x18ve\xff\xfd\x01n\xff\xfc\x22\xff\xfe\x03\r", "Raven\r"},
    {"an option whose byte is IAC",
     "a\xff\xfd\xff"
     "b",
     "ab"},
    {"a terminal type subnegotiation",
     "Le\xff\xfa\x18\x00SyncTERM\xff\xf0"
     "eds\r"sv,
     "Leeds\r"},
    {"a window size with 0xFF doubled inside", "x\xff\xfa\x1f\x00\x50\xff\xff\xff\xf0y"sv, "xy"},
    {"NOP and AYT are dropped",
     "a\xff\xf1"
     "b\xff\xf6"
     "c",
     "abc"},
    {"Interrupt Process is the break key", "ab\xff\xf4", "ab\x03"},
    {"a CR before a command, then LF", "a\r\xff\xf1\n", "a\r\n"},
    {"CR, IAC IAC: the 0xFF is typed", "\r\xff\xff", "\r\xff"},
};

TEST(TelnetTest, TheRecordHoldsExactlyTheTypedBytes)
{
    for (const TelnetCase& row : telnet_cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(filtered_split_everywhere(row.input), std::string(row.typed));
    }
}

// A subnegotiation whose IAC SE never comes (or never comes in time) must not swallow the rest
// of the call: the typed bytes after it, and above all a break, get through.
TEST(TelnetTest, ASubnegotiationIsBounded)
{
    const std::string sb = "\xff\xfa";
    const std::string full(telnet_subnegotiation_limit, 'x');  // IAC SB and this: at the limit
    const struct {
        const char* what;
        std::string input;
        std::string typed;
    } cases[] = {
        {"unterminated terminal type, then a form's answer", sb + "\x18VT100" + full.substr(6) + "Raven\r",
         "Raven\r"},
        {"the byte after the limit is typed", sb + full.substr(1) + "Raven\r", "aven\r"},
        {"one that ends in time is dropped whole", sb + full.substr(2) + "\xff\xf0ok", "ok"},
        {"IAC IP inside one is the break key", sb + "\x18VT1\xff\xf4" + "ab",
         "\x03"
         "ab"},
        {"IAC BRK inside one is the break key", sb + "\x18\xff\xf3", "\x03"},
        {"an IAC at the limit still begins a command", sb + full.substr(1) + "\xff\xf4", "\x03"},
        {"IAC IAC at the limit is not a command",
         sb + full.substr(2) +
             "\xff\xff"
             "a",
         "a"},
        {"an option inside one ends it",
         sb + "\x18\xff\xfb\x01"
              "ab",
         "ab"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(filtered_split_everywhere(row.input), row.typed);
    }
}

TEST(TelnetTest, ACommandSplitOverManyReads)
{
    EXPECT_EQ(filtered({"Ra", "\xff", "\xfa", "\x18", "\0"sv, "ANSI", "\xff", "\xf0", "ven", "\r",
                        std::string_view("\0", 1)}),
              "Raven\r");
    EXPECT_EQ(filtered({"\xff", "\xff", "\xff", "\xfb", "\x01", "z"}), "\xffz");
}

TEST(TelnetTest, FiltersInPlace)
{
    TelnetFilter filter;
    telnet_reset(filter);
    std::uint8_t buffer[] = {'a', 0xFF, 0xFB, 0x01, 'b', '\r', 0x00, 0xFF, 0xFF};
    const std::size_t length = telnet_filter_input(filter, buffer, sizeof buffer, buffer);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), length), "ab\r\xff");
}

TEST(TelnetTest, OutputDoublesEvery0xFF)
{
    const struct {
        std::string_view sent;
        std::string_view on_the_wire;
    } cases[] = {
        {"", ""},
        {"\x1b[m plain", "\x1b[m plain"},
        {"\xff", "\xff\xff"},
        {"a\xff"
         "b\xff\xff",
         "a\xff\xff"
         "b\xff\xff\xff\xff"},
    };
    for (const auto& row : cases) {
        char buffer[32] = {};
        row.sent.copy(buffer, row.sent.size());
        EXPECT_EQ(telnet_escaped_length(buffer, row.sent.size()), row.on_the_wire.size());
        const std::size_t length = telnet_escape_in_place(buffer, row.sent.size());
        EXPECT_EQ(std::string_view(buffer, length), row.on_the_wire);
    }
}

}  // namespace
