#include "pc/terminal/keys/answer_parsers.h"

#include <cstddef>
#include <cstring>
#include <iterator>

// The CSI answers are matched on the whole sequence once its final byte has come, the OSC and DCS
// strings byte by byte.

namespace {

std::uint32_t parameter(const CsiSequence& sequence, std::size_t index)
{
    return parameter_or_zero(sequence.parameters, sequence.parameter_count, index);
}

// OSC and DCS answers. They are at most this long; anything longer is typing, not an answer.
constexpr std::uint8_t answer_string_max_length = 64;
constexpr std::uint8_t bell_byte = 0x07;

int hex_value(std::uint8_t byte)
{
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

bool is_digit(std::uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

void add_string_digit(std::uint32_t& value, std::uint8_t byte)
{
    value = value * 10 + static_cast<std::uint32_t>(byte - '0');
    if (value > answer_parameter_limit) value = answer_parameter_limit;
}

// OSC: the command number, then 4's palette index or 10's and 11's colour.
void osc_command_byte(AnswerString& string, std::uint8_t byte)
{
    const std::uint32_t command = string.parameters[colour_answer_command];
    if (is_digit(byte)) {
        add_string_digit(string.parameters[colour_answer_command], byte);
    } else if (byte == ';' && command == 4) {
        string.phase = AnswerStringPhase::index;
    } else if (byte == ';' && (command == 10 || command == 11)) {
        string.phase = AnswerStringPhase::colour;
    } else {
        string.unrecognised = true;
    }
}

// OSC 4: the palette index, or none (tmux) when the colour follows at once.
void osc_index_byte(AnswerString& string, std::uint8_t byte)
{
    if (is_digit(byte)) {
        add_string_digit(string.parameters[colour_answer_index], byte);
        ++string.digit_count;
    } else if (byte == ';' && string.digit_count != 0) {
        string.phase = AnswerStringPhase::colour;
    } else if (byte == 'r' && string.digit_count == 0) {
        // tmux leaves the index out: the colour follows OSC 4 ; at once.
        string.parameters[colour_answer_index] = colour_answer_no_index;
        string.phase = AnswerStringPhase::colour;
        string.matched = 1;
    } else {
        string.unrecognised = true;
    }
}

// The colour: "rgb:", then three channels of 1 to 4 hex digits, split by '/'.
void osc_colour_byte(AnswerString& string, std::uint8_t byte)
{
    static constexpr char rgb[] = "rgb:";
    if (string.matched < sizeof rgb - 1) {
        if (byte == static_cast<std::uint8_t>(rgb[string.matched])) {
            ++string.matched;
        } else {
            string.unrecognised = true;
        }
        return;
    }
    const int value = hex_value(byte);
    std::uint8_t& digits = string.channel_digits[string.channel];
    if (value >= 0 && digits < 4) {
        std::uint32_t& channel = string.parameters[colour_answer_red + string.channel];
        channel = channel * 16 + static_cast<std::uint32_t>(value);
        ++digits;
    } else if (byte == '/' && digits != 0 && string.channel < 2) {
        ++string.channel;
    } else {
        string.unrecognised = true;
    }
}

// One byte of an OSC colour answer's text, between ESC ] and its terminator.
void osc_text_byte(AnswerString& string, std::uint8_t byte)
{
    switch (string.phase) {
        case AnswerStringPhase::command:
            osc_command_byte(string, byte);
            return;
        case AnswerStringPhase::index:
            osc_index_byte(string, byte);
            return;
        case AnswerStringPhase::colour:
            osc_colour_byte(string, byte);
            return;
        case AnswerStringPhase::dollar:
        case AnswerStringPhase::setting:
            string.unrecognised = true;
            return;
    }
}

// One byte of a DCS answer's text: DECRQSS's validity, $r, and the setting (Ps SP q).
void dcs_text_byte(AnswerString& string, std::uint8_t byte)
{
    switch (string.phase) {
        case AnswerStringPhase::command:
            if (is_digit(byte)) {
                add_string_digit(string.parameters[0], byte);
            } else if (byte == '$') {
                string.phase = AnswerStringPhase::dollar;
            } else {
                string.unrecognised = true;
            }
            return;
        case AnswerStringPhase::dollar:
            if (byte == 'r') {
                string.phase = AnswerStringPhase::setting;
            } else {
                string.unrecognised = true;
            }
            return;
        case AnswerStringPhase::setting:
            break;
        case AnswerStringPhase::index:
        case AnswerStringPhase::colour:
            string.unrecognised = true;
            return;
    }
    if (is_digit(byte) && string.matched == 0) {
        add_string_digit(string.parameters[1], byte);
        ++string.digit_count;
    } else if (byte == ' ' && string.matched == 0 && string.digit_count != 0) {
        string.matched = 1;
    } else if (byte == 'q' && string.matched == 1) {
        string.matched = 2;
    } else {
        string.unrecognised = true;
    }
}

// A component of n hex digits as 16 bits, as X11 scales it.
std::uint32_t scale_to_16_bits(std::uint32_t value, std::uint8_t digits)
{
    const std::uint32_t full = (1U << (4 * digits)) - 1;
    return (value * 0xFFFF + full / 2) / full;
}

}  // namespace

TerminalAnswerKind csi_answer_kind(const CsiSequence& sequence, std::uint8_t final_byte)
{
    const std::uint8_t count = sequence.parameter_count;
    if (sequence.prefix == 0) {
        if (sequence.overflow) return TerminalAnswerKind::none;
        // Exactly CSI 0 n and CSI 3 n: one digit, nothing else.
        if (final_byte == 'n' && count == 1 && sequence.digit_count == 1) {
            if (parameter(sequence, 0) == 0) return TerminalAnswerKind::status_ok;
            if (parameter(sequence, 0) == 3) return TerminalAnswerKind::status_fault;
        }
        if (final_byte == 'R' && count == 2 && parameter(sequence, 0) >= 2)
            return TerminalAnswerKind::cursor_position;
        return TerminalAnswerKind::none;
    }
    if (final_byte == 'c' && count >= 1) return TerminalAnswerKind::device_attributes;
    return TerminalAnswerKind::none;
}

namespace {

// The openings of the answers asked for: OSC 4 ; (a palette entry), OSC 10 ; and 11 ; (the
// default colours), DCS 0 $ and 1 $ (DECRQSS). Typing that begins like one breaks off before it
// is whole: no answer's opening is a longer one's start.
constexpr const char* osc_openings[] = {"4;", "10;", "11;"};
constexpr const char* dcs_openings[] = {"0$", "1$"};

enum class OpeningByte : std::uint8_t { broken, part, whole };

OpeningByte opening_byte(const AnswerString& string, std::uint8_t byte)
{
    const char* const* openings = string.osc ? osc_openings : dcs_openings;
    const std::size_t count = string.osc ? std::size(osc_openings) : std::size(dcs_openings);
    const std::uint8_t length = string.opening_length;
    for (std::size_t i = 0; i < count; ++i) {
        const char* opening = openings[i];
        if (std::strlen(opening) <= length) continue;
        if (std::memcmp(opening, string.opening, length) != 0 || opening[length] != static_cast<char>(byte))
            continue;
        return opening[length + 1] == 0 ? OpeningByte::whole : OpeningByte::part;
    }
    return OpeningByte::broken;
}

}  // namespace

void answer_string_begin(AnswerString& string, bool osc)
{
    string = AnswerString{};
    string.osc = osc;
}

AnswerStringByte answer_string_byte(AnswerString& string, std::uint8_t byte)
{
    if (!string.opened) {
        const OpeningByte opening = opening_byte(string, byte);
        if (opening == OpeningByte::broken) return AnswerStringByte::not_an_answer;
        string.opening[string.opening_length++] = byte;
        string.opened = opening == OpeningByte::whole;
    } else if (byte == escape_byte) {
        return AnswerStringByte::escape;
    } else if (byte == bell_byte) {
        return AnswerStringByte::ended;
    }
    // What no answer holds marks the answer, which goes on to its terminator.
    if (byte < 0x20 || byte > 0x7E || string.length == answer_string_max_length) {
        string.unrecognised = true;
        return AnswerStringByte::partial;
    }
    ++string.length;
    if (string.osc) {
        osc_text_byte(string, byte);
    } else {
        dcs_text_byte(string, byte);
    }
    return AnswerStringByte::partial;
}

bool answer_string_is_opened(const AnswerString& string)
{
    return string.opened;
}

std::uint8_t answer_string_typed(const AnswerString& string, std::uint8_t* bytes)
{
    for (std::uint8_t i = 0; i < string.opening_length; ++i) bytes[i] = string.opening[i];
    return string.opening_length;
}

TerminalAnswer answer_string_finish(const AnswerString& string)
{
    TerminalAnswer answer{};
    if (string.unrecognised) return answer;
    if (string.osc) {
        if (string.phase != AnswerStringPhase::colour || string.channel != 2 || string.channel_digits[2] == 0)
            return answer;
        answer.kind = TerminalAnswerKind::colour;
        answer.prefix = ']';
        answer.parameter_count = 5;
        answer.parameters[colour_answer_command] = string.parameters[colour_answer_command];
        answer.parameters[colour_answer_index] = string.parameters[colour_answer_command] == 4
                                                     ? string.parameters[colour_answer_index]
                                                     : colour_answer_no_index;
        for (std::uint8_t i = 0; i < 3; ++i) {
            answer.parameters[colour_answer_red + i] =
                scale_to_16_bits(string.parameters[colour_answer_red + i], string.channel_digits[i]);
        }
        return answer;
    }
    if (string.phase != AnswerStringPhase::setting) return answer;
    answer.prefix = 'P';
    answer.parameters[0] = string.parameters[0];
    // A terminal that does not know the question says 0 (xterm) and no setting.
    if (string.parameters[0] != 1 || string.matched == 0) {
        answer.kind = TerminalAnswerKind::cursor_style;
        answer.parameter_count = 1;
        return answer;
    }
    if (string.matched != 2) return answer;
    answer.kind = TerminalAnswerKind::cursor_style;
    answer.parameter_count = 2;
    answer.parameters[1] = string.parameters[1];
    return answer;
}
