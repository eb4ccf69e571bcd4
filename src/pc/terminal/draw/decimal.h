#pragma once

// Numbers in the terminal's sequences (CSI parameters, palette indices) as their decimal digits,
// written into a buffer that the caller has sized.

#include <cstddef>

// Writes value's digits at out, without a terminator; returns how many (1 to 10).
inline std::size_t put_decimal(char* out, unsigned value)
{
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    return count;
}
