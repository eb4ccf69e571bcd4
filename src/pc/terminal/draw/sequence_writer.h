#pragma once

// The one way the terminal's sequences are built: bytes appended to a buffer that the caller has
// sized, with their numbers in decimal (CSI parameters, palette indices) or hex (colour
// channels). The presenter's updates, the palette's entries and questions and the colour
// take-over all write through it. The writer keeps no bytes of its own: it writes at out and
// counts in the caller's length, so a buffer can be copied and compared as it is being built.

#include <cstddef>
#include <cstring>

#include "pc/terminal/draw/decimal.h"

struct SequenceWriter {
    char* out;
    std::size_t& length;

    void put(char c)
    {
        out[length++] = c;
    }
    void put(const char* text)
    {
        while (*text != '\0') put(*text++);
    }
    void put(const char* bytes, std::size_t count)
    {
        std::memcpy(out + length, bytes, count);
        length += count;
    }
    void put_number(unsigned value)
    {
        length += put_decimal(out + length, value);
    }
    // value's low digits hex digits, most significant first, in lower case.
    void put_hex(unsigned value, int digits)
    {
        static constexpr char hex_digits[] = "0123456789abcdef";
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            out[length++] = hex_digits[(value >> shift) & 0xF];
    }
};
