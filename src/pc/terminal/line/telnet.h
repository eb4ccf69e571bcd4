#pragma once

// Telnet on a board's socket: the caller's bytes with the protocol's commands taken out, and the
// door's bytes with the protocol's escape put in.
//
// Input: IAC with its command and option (WILL, WONT, DO, DONT take one), and SB ... IAC SE with
// everything between, are dropped; IAC IAC is the byte 0xFF; CR NUL and CR LF are the one byte CR
// (Enter). Interrupt Process and Break (IAC IP, IAC BRK) become 0x03, the break key, as Ctrl-C
// on a terminal. A command may be split over any number of reads. The state is fixed in size, the
// output is never longer than the input and may be the same buffer.
//
// A subnegotiation is bounded: after telnet_subnegotiation_limit bytes without its IAC SE it is
// over, and what follows is input again. Inside one, any command but IAC SE and IAC IAC ends it
// and is taken as the command it is, so a break sent after a broken subnegotiation still breaks.
//
// Output: every 0xFF is sent twice (IAC IAC), so no byte of the door's ever reads as a command.

#include <cstddef>
#include <cstdint>

enum class TelnetState : std::uint8_t {
    data,
    after_cr,                // a CR went through: a NUL or LF right after it belongs to it
    command,                 // IAC
    option,                  // IAC WILL/WONT/DO/DONT: the option byte follows
    subnegotiation,          // IAC SB ...
    subnegotiation_command,  // IAC SB ... IAC
};

// Far longer than any a client sends (a terminal type, a window size, a few variables).
inline constexpr std::uint16_t telnet_subnegotiation_limit = 512;

struct TelnetFilter {
    TelnetState state;
    std::uint16_t subnegotiation_length;  // bytes since IAC SB
};

void telnet_reset(TelnetFilter& filter);

// Filters count bytes of input into out (room for count bytes; out may be input); returns how
// many bytes came out.
std::size_t telnet_filter_input(TelnetFilter& filter, const std::uint8_t* input, std::size_t count,
                                std::uint8_t* out);

// How long bytes become once every 0xFF is doubled.
std::size_t telnet_escaped_length(const char* bytes, std::size_t length);
// Doubles every 0xFF of the first length bytes in place; buffer must have room for
// telnet_escaped_length(). Returns the new length.
std::size_t telnet_escape_in_place(char* buffer, std::size_t length);
