#pragma once

// Assigning to and appending to length-prefixed strings. The type itself lives with the record
// (application/app_record.h), whose twelve text slots are made of it.

#include <cstddef>
#include <cstdint>

#include "application/app_record.h"

// Every byte a text field's key reading returns is kept, up to this many.
inline constexpr std::size_t raw_text_capacity = 255;
using RawText = LengthPrefixedString<raw_text_capacity>;

// The slot (a length byte, then capacity character bytes) := the first capacity bytes of text,
// all of it when shorter. Writes the length byte and the characters kept and nothing else, so
// the bytes behind them keep what they held: zero in a record that started zero-filled.
inline void assign_text(std::uint8_t* slot, std::size_t capacity, const std::uint8_t* text,
                        std::size_t length)
{
    const std::size_t kept = length < capacity ? length : capacity;
    slot[0] = static_cast<std::uint8_t>(kept);
    for (std::size_t index = 0; index < kept; ++index) slot[1 + index] = text[index];
}

// A full text drops the character.
template <std::size_t capacity>
void append_char(LengthPrefixedString<capacity>& target, std::uint8_t character)
{
    if (target.length < capacity) target.characters[target.length++] = character;
}
