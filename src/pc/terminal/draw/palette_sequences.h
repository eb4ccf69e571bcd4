#pragma once

// The sequences that set the terminal's own palette entries, in the two forms a terminal may
// take: OSC 4 ; n ; rgb:RR/GG/BB ST, or the Linux console's ESC ] P n rrggbb. The presenter sets
// the entries of every fade frame with them; the palette's detection reads back and gives back
// with them. They write into a buffer the caller has sized and say nothing of which form works.

#include <cstddef>
#include <cstdint>

// How an entry is set: OSC 4, or the Linux console's ESC ] P.
enum class PaletteForm : std::uint8_t { osc4, linux_console };

// One entry set in the form, to 8-bit red, green, blue, as its own sequence. Room for
// palette_set_max bytes.
inline constexpr std::size_t palette_set_max = 32;
std::size_t palette_set(PaletteForm form, int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        char* out);

// One entry set with OSC 4 to 16-bit channels (rgb:RRRR/GGGG/BBBB), as a terminal answered it.
// Room for palette_set_wide_max bytes.
inline constexpr std::size_t palette_set_wide_max = 40;
std::size_t palette_set_wide(int index, const std::uint16_t* channels, char* out);

// How many entries one OSC 4 may set, as the read-back found: 1 (one sequence an entry, in
// rgb:RR/GG/BB), or several pairs a sequence in #rrggbb (alacritty takes up to 7 and ignores a
// longer one whole; xterm, urxvt and xterm.js take all 16).
inline constexpr int palette_pairs_alacritty = 7;
inline constexpr int palette_pairs_all = 16;

// The entries whose bit is set in which (bit n for entry n), each to colours[n] (0xRRGGBB), in as
// few sequences as the form and pairs allow, in the order of the entries. Room for
// palette_sets_max bytes.
inline constexpr std::size_t palette_sets_max = 16 * palette_set_max;
std::size_t palette_sets(PaletteForm form, int pairs, std::uint16_t which, const std::uint32_t* colours,
                         char* out);

// The question for one entry: OSC 4 ; n ; ? ST (SyncTERM takes no BEL). Room for
// palette_question_max bytes.
inline constexpr std::size_t palette_question_max = 12;
std::size_t palette_question(int index, char* out);

// A default colour set (command 10 the foreground, 11 the background) to channels of `digits`
// hex digits each: OSC 10/11 ; rgb:R/G/B ST. Room for default_colour_set_max bytes.
inline constexpr std::size_t default_colour_set_max = 32;
std::size_t default_colour_set(int command, const std::uint16_t* channels, int digits, char* out);
