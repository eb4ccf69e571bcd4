#pragma once

// The board's telephone numbers on the upload screen: which values can be drawn, their colours,
// and their place in the rows that hold them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen_crunch/screen_source.h"

inline constexpr std::uint8_t middle_dot = 0xFA;

// Why a number (code page 437) cannot be drawn in room columns, or an empty text when it can.
// A number holds digits, spaces, "+", "-" and middle dots, at least one character, and leaves a
// blank between itself and each of the box's side lines.
std::string phone_number_problem(std::string_view number, std::size_t room);

// The attribute of each character of a number as the upload screen draws it.
std::vector<std::uint8_t> phone_number_attributes(PhoneForm form, std::string_view number);

// Puts the numbers (code page 437) into the source's number rows in place of the ones it is
// drawn with, and centres each row's text again. Throws SourceError when the source's rows do
// not hold their drawn number as the rules draw it, or when a number does not fit.
void place_phone_numbers(ScreenSource& source, std::string_view national, std::string_view international);
