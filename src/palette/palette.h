#pragma once

// The display's 256 colours: captured at start, faded to black before every change of screen,
// and given back at the end.

#include <cstdint>

struct PaletteEntry {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

extern PaletteEntry saved_palette[256];

// The hardware: the vertical retrace and the DAC's colour registers.
void wait_vertical_retrace();
void read_dac_entry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
void write_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

void save_palette();
void fade_to_black();
void restore_palette();

void reset_palette();
