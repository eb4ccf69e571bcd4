/*
 * Splits the drop file's bytes into eleven lines, then reads the four numbers the door uses. The
 * split finishes first, so a missing line or a control byte is reported ahead of a bad number,
 * even one on an earlier line. The lines point into the caller's bytes and copy nothing.
 */
#include "pc/door/door32_file.h"

#include "pc/ascii.h"

namespace {

struct Line {
    const char* start;
    std::size_t length;
};

// Blanks around a number are harmless; some boards pad their fields.
Line trimmed(Line line)
{
    while (line.length > 0 && line.start[0] == ' ') {
        ++line.start;
        --line.length;
    }
    while (line.length > 0 && line.start[line.length - 1] == ' ') --line.length;
    return line;
}

// A decimal number, optionally negative, no larger than limit in size.
bool read_number(Line line, bool may_be_negative, std::int64_t limit, std::int64_t& value)
{
    line = trimmed(line);
    bool negative = false;
    if (line.length > 0 && line.start[0] == '-' && may_be_negative) {
        negative = true;
        ++line.start;
        --line.length;
    }
    // Refuses a blank line and a lone minus sign, which would otherwise read as 0.
    if (line.length == 0) return false;
    value = 0;
    for (std::size_t i = 0; i < line.length; ++i) {
        const char c = line.start[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Tested after each digit, so a long run of digits cannot overflow: with limit 2, "12"
        // goes 1, 12 and is refused.
        if (value > limit) return false;
    }
    if (negative) value = -value;
    return true;
}

bool holds_control_byte(Line line)
{
    for (std::size_t i = 0; i < line.length; ++i) {
        // Unsigned, so that bytes from 0x80 up, as in CP437 names, do not turn negative and count
        // as control bytes.
        const auto byte = static_cast<unsigned char>(line.start[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

}  // namespace

bool parse_door32(const char* bytes, std::size_t length, Door32Info& info, Door32Problem& problem)
{
    Line lines[door32_line_count] = {};
    std::size_t at = 0;
    for (unsigned index = 0; index < door32_line_count; ++index) {
        // Ten lines ended by LF leave at equal to length here, so the eleventh is missing; an
        // empty eleventh with its own LF passes.
        if (at >= length) {
            problem = {index + 1, "the file ends before this line", false};
            return false;
        }
        const std::size_t start = at;
        while (at < length && bytes[at] != '\n') ++at;
        std::size_t end = at;
        if (at < length) ++at;  // the LF
        // Only one CR goes; a second stays in the line and is refused as a control byte.
        if (end > start && bytes[end - 1] == '\r') --end;
        if (end - start > door32_line_max_bytes) {
            problem = {index + 1, "the line is longer than 4,096 bytes", true};
            return false;
        }
        lines[index] = Line{bytes + start, end - start};
        if (holds_control_byte(lines[index])) {
            problem = {index + 1, "the line holds a control character (not a text file?)", false};
            return false;
        }
    }

    std::int64_t value = 0;
    if (!read_number(lines[0], false, 2, value)) {
        problem = {1, "the comm type is not 0, 1 or 2", false};
        return false;
    }
    // The fields fill as their checks pass, so a failure further down leaves info partly set.
    info.comm_type = static_cast<std::uint8_t>(value);
    // The limit bounds the size, not the sign: -5 passes read_number and fails the second test.
    if (!read_number(lines[1], true, 0x7FFFFFFF, value) || value < -1) {
        problem = {2, "the comm handle is not a number of -1 or more", false};
        return false;
    }
    info.handle = static_cast<std::int32_t>(value);
    // A day and more is as good as no limit; a larger number is a garbled line.
    if (!read_number(lines[8], false, 999999, value)) {
        problem = {9, "the minutes left are not a number from 0 to 999999", false};
        return false;
    }
    info.minutes_left = static_cast<std::uint32_t>(value);
    if (!read_number(lines[9], false, 99, value)) {
        problem = {10, "the emulation is not a number (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP)", false};
        return false;
    }
    info.emulation = static_cast<std::uint32_t>(value);
    return true;
}

bool door32_same_name(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (ascii_lower(*a) != ascii_lower(*b)) return false;
    }
    // True only when both names end together.
    return *a == *b;
}
