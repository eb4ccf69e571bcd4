#pragma once

// What a terminal can draw: how many colours, and how it takes the PC's glyphs. The presenter
// draws in them; the platform finds them out (colour_depth.h, charset_probe.h, a door's CTerm).

#include <cstdint>

// palette: the terminal's own entries 0-15 carry the 16 text colours, set from the DAC; cells
// go out as indices (30-37 and 90-97, 40-47 and 100-107) and a fade changes only entries.
enum class ColourDepth : std::uint8_t { truecolour, indexed256, ansi16, palette };
// utf8: the pictures as Unicode. cp437: the raw bytes for an 8-bit terminal, where 0x80-0x9F
// are C1 controls. cp437_board: the raw bytes for a bulletin board's caller (SyncTERM and its
// kin draw the whole upper half as code page 437; no C1 there).
enum class GlyphEncoding : std::uint8_t { utf8, cp437, cp437_board };
