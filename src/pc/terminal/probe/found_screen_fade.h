#pragma once

// The first fade on the palette path fades the applicant's own screen, as the PC faded the
// screen it found: the terminal's 16 entries and its default colours step from the values it
// answered towards black, each component falling by as much as the PC's DAC has fallen, so a
// colour turns towards its strongest component as the weaker ones reach zero first. The cells
// are never drawn meanwhile: what is on the screen, in the terminal's own colours, darkens.
//
// Only where the palette path was found (palette_detection.h) and the entries were answered:
// an older CTerm, whose entries are given back with OSC 104 and were never answered, and every
// terminal on the cell path keep the screen as found until the first screen is drawn.

#include <cstddef>
#include <cstdint>

#include "pc/terminal/probe/colour_takeover.h"

// How far the PC's screen has faded: 0 as found, 63 black.
inline constexpr int found_screen_black = 63;

// One 8-bit component (the answered value's high byte) after a fall of `fall` DAC steps.
std::uint8_t found_screen_faded(std::uint8_t component, int fall);

// The screen as found can be faded on this terminal.
bool found_screen_fades(const ColourTakeover& takeover);

// The entries (each in its own sequence, in the palette's form) and the default colours where
// they fade with it, at that fall. Room for found_screen_fade_max bytes.
inline constexpr std::size_t found_screen_fade_max = palette_set_max * 16 + 2 * 32;
std::size_t found_screen_fade(const ColourTakeover& takeover, int fall, char* out);
