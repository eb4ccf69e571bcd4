#pragma once

// Reading zykeread's output back in the tests: the terminal-safety rule, CSV rows, --raw lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Empty when output is well-formed UTF-8 without control characters other than the line ends
// (LF, or CR LF where crlf is set) and without C1 controls; otherwise where it breaks the rule.
inline std::string terminal_safety_fault(const std::string& output, bool crlf)
{
    for (std::size_t at = 0; at < output.size();) {
        const auto byte = static_cast<std::uint8_t>(output[at]);
        const std::string where = " at byte " + std::to_string(at);
        if (byte == '\n') {
            ++at;
            continue;
        }
        if (byte == '\r' && crlf && at + 1 < output.size() && output[at + 1] == '\n') {
            at += 2;
            continue;
        }
        if (byte < 0x20 || byte == 0x7F) return "control byte " + std::to_string(byte) + where;
        if (byte < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (length == 0 || byte > 0xF4 || at + length > output.size()) return "not UTF-8" + where;
        for (std::size_t index = 1; index < length; ++index) {
            if ((static_cast<std::uint8_t>(output[at + index]) & 0xC0) != 0x80) return "not UTF-8" + where;
        }
        if (byte == 0xC2 && static_cast<std::uint8_t>(output[at + 1]) < 0xA0) return "C1 control" + where;
        at += length;
    }
    return {};
}

// RFC 4180 records, each line ending in CR LF; quoted cells may hold commas, quotes and line ends.
inline std::vector<std::vector<std::string>> parse_csv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char character = text[at];
        if (quoted) {
            if (character == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                cell += '"';
                ++at;
            } else if (character == '"') {
                quoted = false;
            } else {
                cell += character;
            }
        } else if (character == '"') {
            quoted = true;
        } else if (character == ',') {
            row.push_back(cell);
            cell.clear();
        } else if (character == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            row.push_back(cell);
            rows.push_back(row);
            row.clear();
            cell.clear();
            ++at;
        } else {
            cell += character;
        }
    }
    if (!cell.empty() || !row.empty()) rows.push_back({"unterminated row"});
    return rows;
}

// The bytes inside one double-quoted --raw text: \xNN, \\ and \" undone.
inline std::string unquote_raw(const std::string& quoted)
{
    std::string bytes;
    for (std::size_t at = 1; at + 1 < quoted.size(); ++at) {
        if (quoted[at] != '\\') {
            bytes += quoted[at];
        } else if (quoted[at + 1] == 'x') {
            bytes += static_cast<char>(std::stoi(quoted.substr(at + 2, 2), nullptr, 16));
            at += 3;
        } else {
            bytes += quoted[++at];
        }
    }
    return bytes;
}

inline std::string hex_of(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char character : bytes) {
        const auto byte = static_cast<std::uint8_t>(character);
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}
