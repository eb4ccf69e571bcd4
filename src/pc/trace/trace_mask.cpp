#include "pc/trace/trace_mask.h"

namespace {

constexpr std::uint8_t escape_byte = 0x1B;
constexpr std::uint8_t masked_byte = '*';

bool is_text(std::uint8_t byte)
{
    return (byte >= 0x20 && byte < 0x7F) || byte >= 0x80;
}

// One byte: whether it stays as it is.
bool keep(TraceMask& mask, std::uint8_t byte)
{
    if (byte == escape_byte && mask.state != TraceMaskState::string) {
        mask.state = TraceMaskState::escape;
        return true;
    }
    switch (mask.state) {
        case TraceMaskState::ground:
            return !is_text(byte);
        case TraceMaskState::escape:
            if (byte == '[') {
                mask.state = TraceMaskState::csi;
                return true;
            }
            if (byte == 'O') {
                mask.state = TraceMaskState::ss3;
                return true;
            }
            if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
                mask.state = TraceMaskState::string;
                return true;
            }
            if (byte >= 0x20 && byte <= 0x2F) {
                mask.state = TraceMaskState::intermediate;
                return true;
            }
            mask.state = TraceMaskState::ground;
            return !mask.input || !is_text(byte);  // a typed Alt with a key, or ESC 7 sent
        case TraceMaskState::intermediate:
            if (byte >= 0x30 && byte <= 0x7E) mask.state = TraceMaskState::ground;
            return true;
        case TraceMaskState::csi:
            if (byte >= 0x40 && byte <= 0x7E) mask.state = TraceMaskState::ground;
            if (byte < 0x20 || byte > 0x7E) {
                mask.state = TraceMaskState::ground;
                return !is_text(byte);
            }
            return true;
        case TraceMaskState::ss3:
            mask.state = TraceMaskState::ground;
            return true;
        case TraceMaskState::string:
            if (byte == 0x07) mask.state = TraceMaskState::ground;
            if (byte == escape_byte) mask.state = TraceMaskState::string_escape;
            return true;
        case TraceMaskState::string_escape:
            mask.state = byte == '\\' ? TraceMaskState::ground : TraceMaskState::string;
            return true;
    }
    return true;
}

}  // namespace

void trace_mask_reset(TraceMask& mask, bool input)
{
    mask = TraceMask{TraceMaskState::ground, input};
}

bool trace_mask_bytes(TraceMask& mask, const std::uint8_t* bytes, std::size_t length, std::uint8_t* out)
{
    bool masked = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (keep(mask, bytes[i])) {
            out[i] = bytes[i];
        } else {
            out[i] = masked_byte;
            masked = true;
        }
    }
    return masked;
}
