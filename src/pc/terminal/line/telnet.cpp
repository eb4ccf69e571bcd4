#include "pc/terminal/line/telnet.h"

namespace {

// The commands of RFC 854 that matter here.
constexpr std::uint8_t iac = 0xFF;
constexpr std::uint8_t dont = 0xFE;
constexpr std::uint8_t will = 0xFB;
constexpr std::uint8_t sb = 0xFA;
constexpr std::uint8_t interrupt_process = 0xF4;
constexpr std::uint8_t break_command = 0xF3;
constexpr std::uint8_t se = 0xF0;

constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t break_key = 0x03;

// The byte after an IAC, outside a subnegotiation or ending one; returns how many bytes it gave.
std::size_t take_command(TelnetFilter& filter, std::uint8_t byte, std::uint8_t* out)
{
    filter.state = TelnetState::data;
    if (byte == iac) {
        *out = iac;
        return 1;
    }
    if (byte >= will && byte <= dont) {
        filter.state = TelnetState::option;
    } else if (byte == sb) {
        filter.state = TelnetState::subnegotiation;
        filter.subnegotiation_length = 0;
    } else if (byte == interrupt_process || byte == break_command) {
        *out = break_key;
        return 1;
    }
    // Every other command (NOP, GA, AYT, ...) is one byte and means nothing to a form.
    return 0;
}

// Counts a byte of a subnegotiation; at the limit it is over. An IAC that reached the limit
// still begins a command: the byte after it may be a break.
void end_subnegotiation_at_its_limit(TelnetFilter& filter)
{
    if (++filter.subnegotiation_length < telnet_subnegotiation_limit) return;
    filter.state =
        filter.state == TelnetState::subnegotiation_command ? TelnetState::command : TelnetState::data;
}

}  // namespace

void telnet_reset(TelnetFilter& filter)
{
    filter = TelnetFilter{};
}

std::size_t telnet_filter_input(TelnetFilter& filter, const std::uint8_t* input, std::size_t count,
                                std::uint8_t* out)
{
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = input[i];
        switch (filter.state) {
            case TelnetState::after_cr:
                filter.state = TelnetState::data;
                if (byte == 0x00 || byte == line_feed) break;
                [[fallthrough]];
            case TelnetState::data:
                if (byte == iac) {
                    filter.state = TelnetState::command;
                } else {
                    out[length++] = byte;
                    if (byte == carriage_return) filter.state = TelnetState::after_cr;
                }
                break;
            case TelnetState::command:
                length += take_command(filter, byte, out + length);
                break;
            case TelnetState::option:
                filter.state = TelnetState::data;
                break;
            case TelnetState::subnegotiation:
                if (byte == iac) filter.state = TelnetState::subnegotiation_command;
                end_subnegotiation_at_its_limit(filter);
                break;
            case TelnetState::subnegotiation_command:
                // IAC SE ends it; IAC IAC is a data byte of the subnegotiation; any other command
                // means its end was never sent.
                if (byte == se) {
                    filter.state = TelnetState::data;
                } else if (byte == iac) {
                    filter.state = TelnetState::subnegotiation;
                    end_subnegotiation_at_its_limit(filter);
                } else {
                    length += take_command(filter, byte, out + length);
                }
                break;
        }
    }
    return length;
}

std::size_t telnet_escaped_length(const char* bytes, std::size_t length)
{
    std::size_t escaped = length;
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<std::uint8_t>(bytes[i]) == iac) ++escaped;
    }
    return escaped;
}

std::size_t telnet_escape_in_place(char* buffer, std::size_t length)
{
    const std::size_t escaped = telnet_escaped_length(buffer, length);
    std::size_t to = escaped;
    for (std::size_t from = length; from-- > 0;) {
        buffer[--to] = buffer[from];
        if (static_cast<std::uint8_t>(buffer[from]) == iac) buffer[--to] = buffer[from];
    }
    return escaped;
}
