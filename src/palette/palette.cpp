#include "palette/palette.h"

PaletteEntry saved_palette[256];

namespace {

constexpr int fade_steps = 64;  // one more than the largest component, so every entry ends black

std::uint8_t dimmed(std::uint8_t component)
{
    return component > 0 ? static_cast<std::uint8_t>(component - 1) : component;
}

}  // namespace

void save_palette()
{
    for (int index = 0; index < 256; ++index) {
        PaletteEntry& entry = saved_palette[index];
        read_dac_entry(static_cast<std::uint8_t>(index), entry.red, entry.green, entry.blue);
    }
}

// Every component falls by one a step, not in proportion, so a colour turns towards its
// strongest component as the weaker ones reach zero first.
void fade_to_black()
{
    for (int step = 1; step <= fade_steps; ++step) {
        wait_vertical_retrace();
        for (int index = 0; index < 256; ++index) {
            std::uint8_t red, green, blue;
            read_dac_entry(static_cast<std::uint8_t>(index), red, green, blue);
            write_dac_entry(static_cast<std::uint8_t>(index), dimmed(red), dimmed(green), dimmed(blue));
        }
    }
}

void restore_palette()
{
    wait_vertical_retrace();
    for (int index = 0; index < 256; ++index) {
        const PaletteEntry& entry = saved_palette[index];
        write_dac_entry(static_cast<std::uint8_t>(index), entry.red, entry.green, entry.blue);
    }
}

void reset_palette()
{
    for (PaletteEntry& entry : saved_palette) entry = PaletteEntry{};
}
