#include "pc/terminal/keys/terminal_answers.h"

#include <cstddef>

// Each answer is a small parser over the parser's state: the CSI answers are matched on the whole
// sequence once its final byte has come, the OSC and DCS strings byte by byte.

namespace {

constexpr std::uint8_t escape_byte = 0x1B;

std::uint32_t parameter(const KeyParser& parser, std::size_t index)
{
    return index < parser.parameter_count ? parser.parameters[index] : 0;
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
    if (value > key_parser_parameter_limit) value = key_parser_parameter_limit;
}

// One byte of an OSC colour answer's text, between ESC ] and its terminator.
void osc_text_byte(KeyParser& parser, std::uint8_t byte)
{
    static constexpr char rgb[] = "rgb:";
    switch (parser.string_phase) {
        case AnswerStringPhase::command:
            if (is_digit(byte)) {
                add_string_digit(parser.parameters[colour_answer_command], byte);
            } else if (byte == ';' && parser.parameters[colour_answer_command] == 4) {
                parser.string_phase = AnswerStringPhase::index;
            } else if (byte == ';' && (parser.parameters[colour_answer_command] == 10 ||
                                       parser.parameters[colour_answer_command] == 11)) {
                parser.string_phase = AnswerStringPhase::colour;
            } else {
                parser.unrecognised = true;
            }
            return;
        case AnswerStringPhase::index:
            if (is_digit(byte)) {
                add_string_digit(parser.parameters[colour_answer_index], byte);
                ++parser.digit_count;
            } else if (byte == ';' && parser.digit_count != 0) {
                parser.string_phase = AnswerStringPhase::colour;
            } else if (byte == 'r' && parser.digit_count == 0) {
                // tmux leaves the index out: the colour follows OSC 4 ; at once.
                parser.parameters[colour_answer_index] = colour_answer_no_index;
                parser.string_phase = AnswerStringPhase::colour;
                parser.string_matched = 1;
            } else {
                parser.unrecognised = true;
            }
            return;
        case AnswerStringPhase::colour:
            break;
        case AnswerStringPhase::dollar:
        case AnswerStringPhase::setting:
            parser.unrecognised = true;
            return;
    }
    if (parser.string_matched < sizeof rgb - 1) {
        if (byte == static_cast<std::uint8_t>(rgb[parser.string_matched])) {
            ++parser.string_matched;
        } else {
            parser.unrecognised = true;
        }
        return;
    }
    const int value = hex_value(byte);
    std::uint8_t& digits = parser.channel_digits[parser.channel];
    if (value >= 0 && digits < 4) {
        std::uint32_t& channel = parser.parameters[colour_answer_red + parser.channel];
        channel = channel * 16 + static_cast<std::uint32_t>(value);
        ++digits;
    } else if (byte == '/' && digits != 0 && parser.channel < 2) {
        ++parser.channel;
    } else {
        parser.unrecognised = true;
    }
}

// One byte of a DCS answer's text: DECRQSS's validity, $r, and the setting (Ps SP q).
void dcs_text_byte(KeyParser& parser, std::uint8_t byte)
{
    switch (parser.string_phase) {
        case AnswerStringPhase::command:
            if (is_digit(byte)) {
                add_string_digit(parser.parameters[0], byte);
            } else if (byte == '$') {
                parser.string_phase = AnswerStringPhase::dollar;
            } else {
                parser.unrecognised = true;
            }
            return;
        case AnswerStringPhase::dollar:
            if (byte == 'r') {
                parser.string_phase = AnswerStringPhase::setting;
            } else {
                parser.unrecognised = true;
            }
            return;
        case AnswerStringPhase::setting:
            break;
        case AnswerStringPhase::index:
        case AnswerStringPhase::colour:
            parser.unrecognised = true;
            return;
    }
    if (is_digit(byte) && parser.string_matched == 0) {
        add_string_digit(parser.parameters[1], byte);
        ++parser.digit_count;
    } else if (byte == ' ' && parser.string_matched == 0 && parser.digit_count != 0) {
        parser.string_matched = 1;
    } else if (byte == 'q' && parser.string_matched == 1) {
        parser.string_matched = 2;
    } else {
        parser.unrecognised = true;
    }
}

// A component of n hex digits as 16 bits, as X11 scales it.
std::uint32_t scale_to_16_bits(std::uint32_t value, std::uint8_t digits)
{
    const std::uint32_t full = (1U << (4 * digits)) - 1;
    return (value * 0xFFFF + full / 2) / full;
}

}  // namespace

TerminalAnswerKind csi_answer_kind(const KeyParser& parser, std::uint8_t final_byte)
{
    if (parser.unrecognised || parser.state != KeyParserState::csi) return TerminalAnswerKind::none;
    const std::uint8_t count = parser.parameter_count;
    if (parser.prefix == 0) {
        if (parser.overflow) return TerminalAnswerKind::none;
        // Exactly CSI 0 n and CSI 3 n: one digit, nothing else.
        if (final_byte == 'n' && count == 1 && parser.digit_count == 1) {
            if (parameter(parser, 0) == 0) return TerminalAnswerKind::status_ok;
            if (parameter(parser, 0) == 3) return TerminalAnswerKind::status_fault;
        }
        if (final_byte == 'R' && count == 2 && parameter(parser, 0) >= 2)
            return TerminalAnswerKind::cursor_position;
        return TerminalAnswerKind::none;
    }
    if (final_byte == 'c' && count >= 1) return TerminalAnswerKind::device_attributes;
    return TerminalAnswerKind::none;
}

void answer_string_begin(KeyParser& parser)
{
    parser.string_phase = AnswerStringPhase::command;
    parser.string_length = 0;
    parser.string_matched = 0;
    parser.channel = 0;
    for (std::uint8_t& digits : parser.channel_digits) digits = 0;
}

AnswerStringByte answer_string_byte(KeyParser& parser, std::uint8_t byte)
{
    const bool osc = parser.state == KeyParserState::osc;
    if (parser.string_length == 0 && !is_digit(byte)) return AnswerStringByte::not_an_answer;
    if (byte == escape_byte) {
        parser.state = osc ? KeyParserState::osc_escape : KeyParserState::dcs_escape;
        return AnswerStringByte::partial;
    }
    if (byte == bell_byte) return AnswerStringByte::ended;
    if (byte < 0x20 || byte > 0x7E || parser.string_length == answer_string_max_length)
        return AnswerStringByte::broken;
    ++parser.string_length;
    if (osc) {
        osc_text_byte(parser, byte);
    } else {
        dcs_text_byte(parser, byte);
    }
    return AnswerStringByte::partial;
}

TerminalAnswerKind answer_string_finish(KeyParser& parser)
{
    const bool osc = parser.state == KeyParserState::osc || parser.state == KeyParserState::osc_escape;
    parser.state = KeyParserState::ground;
    if (parser.unrecognised) return TerminalAnswerKind::none;
    if (osc) {
        if (parser.string_phase != AnswerStringPhase::colour || parser.channel != 2 ||
            parser.channel_digits[2] == 0) {
            return TerminalAnswerKind::none;
        }
        if (parser.parameters[colour_answer_command] != 4)
            parser.parameters[colour_answer_index] = colour_answer_no_index;
        for (std::uint8_t i = 0; i < 3; ++i) {
            std::uint32_t& channel = parser.parameters[colour_answer_red + i];
            channel = scale_to_16_bits(channel, parser.channel_digits[i]);
        }
        parser.prefix = ']';
        parser.parameter_count = 5;
        return TerminalAnswerKind::colour;
    }
    if (parser.string_phase != AnswerStringPhase::setting) return TerminalAnswerKind::none;
    parser.prefix = 'P';
    // A terminal that does not know the question says 0 (xterm) and no setting.
    if (parser.parameters[0] != 1 || parser.string_matched == 0) {
        parser.parameter_count = 1;
        return TerminalAnswerKind::cursor_style;
    }
    if (parser.string_matched != 2) return TerminalAnswerKind::none;
    parser.parameter_count = 2;
    return TerminalAnswerKind::cursor_style;
}

TerminalAnswer terminal_answer_of(const KeyParser& parser, TerminalAnswerKind kind)
{
    TerminalAnswer answer{};
    answer.kind = kind;
    answer.prefix = parser.prefix;
    answer.parameter_count = parser.parameter_count;
    for (std::size_t i = 0; i < parser.parameter_count; ++i) answer.parameters[i] = parser.parameters[i];
    return answer;
}
