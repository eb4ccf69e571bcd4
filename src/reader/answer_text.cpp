#include "reader/answer_text.h"

#include <vector>

#include "pc/cp437.h"
#include "pc/utf8.h"
#include "reader/key_names.h"

namespace {

constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t enter = 0x0D;
constexpr std::uint8_t extended_key = 0x00;  // followed by the key's scan code

const char hex_digits[] = "0123456789abcdef";

void append_hex_escape(std::string& out, std::uint8_t byte)
{
    out += "\\x";
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0x0F];
}

// One character typed into a field, as shown: ^X for a control byte, else its CP437 picture.
std::string character_text(std::uint8_t byte)
{
    if (byte < 0x20) return {'^', static_cast<char>(byte + 0x40)};
    if (byte == 0x7F) return "^?";
    if (byte < 0x7F) return std::string(1, static_cast<char>(byte));
    char utf8[3];
    const int count = encode_utf8(cp437_to_unicode[byte], utf8);
    return std::string(utf8, static_cast<std::size_t>(count));
}

// The character at text[at], or length 0 where the bytes there are not well-formed UTF-8.
Utf8Character character_at(std::string_view text, std::size_t at)
{
    return decode_utf8(text.data() + at, text.size() - at);
}

// Characters that would act on a terminal or break a line of output.
bool is_control(char32_t code_point)
{
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) || code_point == 0x2028 ||
           code_point == 0x2029;
}

}  // namespace

std::string meant_text(const std::uint8_t* characters, std::size_t length)
{
    std::vector<std::string> shown;  // one entry per key, so that a Backspace takes a whole key
    for (std::size_t index = 0; index < length; ++index) {
        const std::uint8_t byte = characters[index];
        if (byte == extended_key) {
            if (index + 1 < length) {
                shown.push_back("\u27E8" + key_name(characters[++index]) + "\u27E9");
            } else {
                shown.emplace_back("^@");
            }
        } else if (byte == backspace) {
            if (!shown.empty()) shown.pop_back();
        } else if (byte == enter && index + 1 == length) {
            break;
        } else {
            shown.push_back(character_text(byte));
        }
    }
    std::string text;
    for (const std::string& key : shown) text += key;
    return text;
}

bool ends_with_enter(const std::uint8_t* characters, std::size_t length)
{
    for (std::size_t index = 0; index < length; ++index) {
        if (characters[index] == extended_key) {
            ++index;
        } else if (characters[index] == enter && index + 1 == length) {
            return true;
        }
    }
    return false;
}

std::string quoted_bytes(const std::uint8_t* bytes, std::size_t length)
{
    std::string out = "\"";
    for (std::size_t index = 0; index < length; ++index) {
        const std::uint8_t byte = bytes[index];
        if (byte == '\\' || byte == '"') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else {
            append_hex_escape(out, byte);
        }
    }
    return out + "\"";
}

std::string hex_bytes(const std::uint8_t* bytes, std::size_t length)
{
    std::string out;
    out.reserve(2 * length);
    for (std::size_t index = 0; index < length; ++index) {
        out += hex_digits[bytes[index] >> 4];
        out += hex_digits[bytes[index] & 0x0F];
    }
    return out;
}

std::string printable_name(std::string_view name)
{
    std::string out;
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Character decoded = character_at(name, at);
        if (decoded.length == 0 || is_control(decoded.code_point)) {
            const std::size_t count = decoded.length == 0 ? 1 : decoded.length;
            for (std::size_t index = 0; index < count; ++index) {
                append_hex_escape(out, static_cast<std::uint8_t>(name[at + index]));
            }
            at += count;
        } else if (decoded.code_point == '\\') {
            out += "\\\\";
            ++at;
        } else {
            out.append(name, at, decoded.length);
            at += decoded.length;
        }
    }
    return out;
}

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character decoded = character_at(text, at);
        if (decoded.length == 0) {
            out += "\uFFFD";
            ++at;
            continue;
        }
        const char32_t code_point = decoded.code_point;
        if (code_point == '"' || code_point == '\\') {
            out += '\\';
            out += static_cast<char>(code_point);
        } else if (code_point == '\n') {
            out += "\\n";
        } else if (code_point == '\r') {
            out += "\\r";
        } else if (code_point == '\t') {
            out += "\\t";
        } else if (is_control(code_point)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[(code_point >> shift) & 0x0F];
        } else {
            out.append(text, at, decoded.length);
        }
        at += decoded.length;
    }
    return out + "\"";
}
