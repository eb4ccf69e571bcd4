#include "pc/terminal/draw/sequence_boundary.h"

#include <cstdint>

namespace {

enum class Open : std::uint8_t {
    nothing,
    escape,        // ESC, and intermediate bytes after it
    csi,           // ESC [ up to its final byte
    string,        // OSC, DCS and the other strings, up to BEL or ESC backslash
    string_escape  // ESC inside a string: ST if a backslash follows
};

struct Scan {
    Open open = Open::nothing;
    unsigned continuation = 0;  // UTF-8 continuation bytes still to come
};

void step(Scan& scan, std::uint8_t byte, bool utf8)
{
    switch (scan.open) {
        case Open::nothing:
            break;
        case Open::escape:
            if (byte == '[') {
                scan.open = Open::csi;
            } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
                scan.open = Open::string;
            } else if (byte < 0x20 || byte > 0x2F) {
                scan.open = Open::nothing;  // a final byte (or a control, which ends it too)
            }
            return;
        case Open::csi:
            if (byte >= 0x40 || byte < 0x20) scan.open = Open::nothing;
            return;
        case Open::string:
            if (byte == 0x07) scan.open = Open::nothing;
            if (byte == 0x1B) scan.open = Open::string_escape;
            return;
        case Open::string_escape:
            scan.open = byte == '\\' ? Open::nothing : Open::string;
            return;
    }
    if (scan.continuation != 0) {
        if ((byte & 0xC0) == 0x80) {
            --scan.continuation;
            return;
        }
        scan.continuation = 0;  // a broken character ends where the next one begins
    }
    if (byte == 0x1B) {
        scan.open = Open::escape;
    } else if (utf8 && byte >= 0xC0) {
        scan.continuation = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    }
}

bool closed(const Scan& scan)
{
    return scan.open == Open::nothing && scan.continuation == 0;
}

}  // namespace

std::size_t sequence_boundary(const char* bytes, std::size_t length, std::size_t from, bool utf8)
{
    Scan scan;
    std::size_t at = 0;
    for (; at < from && at < length; ++at) step(scan, static_cast<std::uint8_t>(bytes[at]), utf8);
    while (at < length && !closed(scan)) step(scan, static_cast<std::uint8_t>(bytes[at++]), utf8);
    return at;
}
