#pragma once

// The colours the presenter draws in: a DAC colour as the terminal's colour number at each depth
// (24-bit RGB, an xterm 256-colour index, or one of the 16 ANSI colours). Pure, and shared with
// the tests and benchmarks that check the nearest colours.

#include <cstdint>

#include "pc/terminal/draw/terminal_kind.h"

// A DAC component (0-63) as an 8-bit intensity: round(c * 255 / 63).
std::uint8_t dac_component_to_8bit(std::uint8_t component);
// The nearest colour of the xterm 256-colour palette's fixed part (the 6x6x6 cube 16-231 and the
// grey ramp 232-255; 0-15 are terminal-defined and never chosen).
std::uint8_t nearest_xterm_256(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// The nearest of the 16 ANSI colours, taken at the VGA's values (ANSI 3 as brown, 170/85/0).
std::uint8_t nearest_ansi_16(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The colour a cell is drawn in at the depth: 0xRRGGBB for 24-bit colour, else the index above
// (the palette depth draws in the 16 entries it sets, chosen as the ANSI colours are).
std::uint32_t terminal_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue, ColourDepth depth);
// The same for a DAC entry (three components, 0-63).
std::uint32_t terminal_colour(const std::uint8_t* dac_entry, ColourDepth depth);
