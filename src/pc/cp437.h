#pragma once

#include <cstdint>

// The PC's glyph set and its Unicode pictures (every code point is in the BMP).
extern const char32_t cp437_to_unicode[256];

// The CP437 byte that draws code_point, for keyboard input (☺ is 0x01, ⌂ 0x7F, é 0x82).
// Returns 0 when code page 437 has no such character (the key is then dropped).
std::uint8_t unicode_to_cp437(char32_t code_point);
