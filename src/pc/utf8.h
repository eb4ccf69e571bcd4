#pragma once

// UTF-8 decoding, for every reader of UTF-8 in the system: the terminal's keyboard bytes, which
// come a byte at a time, and the names and texts the record reader prints. Only well-formed UTF-8
// is taken: no overlong form, no surrogate, nothing past U+10FFFF.

#include <cstddef>
#include <cstdint>

// A character part of the way through.
struct Utf8Decoder {
    std::uint32_t code_point;  // the bits so far
    std::uint8_t remaining;    // continuation bytes still to come
    std::uint8_t lower;        // the range the next continuation byte must be in
    std::uint8_t upper;
};

enum class Utf8Step : std::uint8_t {
    character,  // the character is complete: decoder.code_point
    more,       // the byte is taken; more must follow
    refused,    // the byte cannot stand here; it is not taken
};

// The first byte of a character: ASCII is a character on its own, a lead byte wants more, and a
// continuation byte or one that UTF-8 never uses is refused.
Utf8Step utf8_start(Utf8Decoder& decoder, std::uint8_t byte);
// The next byte after utf8_start or utf8_continue said more.
Utf8Step utf8_continue(Utf8Decoder& decoder, std::uint8_t byte);

// The character at the start of bytes: its code point and length, or length 0 when the bytes
// there are not a whole well-formed character.
struct Utf8Character {
    char32_t code_point;
    std::size_t length;
};
Utf8Character decode_utf8(const char* bytes, std::size_t count);

// Writes code_point (below 0x10000) as UTF-8 into out (room for 3 bytes); returns the byte count.
int encode_utf8(char32_t code_point, char* out);
