#include "pc/terminal/draw/terminal_colours.h"

#include <algorithm>
#include <cstdlib>

namespace {

int squared_distance(int r1, int g1, int b1, int r2, int g2, int b2)
{
    return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

}  // namespace

std::uint8_t dac_component_to_8bit(std::uint8_t component)
{
    const unsigned value = std::min<unsigned>(component, 63);
    return static_cast<std::uint8_t>((value * 255 + 31) / 63);
}

std::uint8_t nearest_xterm_256(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    static constexpr int cube_levels[6] = {0, 95, 135, 175, 215, 255};
    // Squared distance is a sum over the channels, so the nearest cube colour is the nearest
    // level in each channel.
    int level[3] = {0, 0, 0};
    const int channel[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        for (int l = 1; l < 6; ++l) {
            if (std::abs(channel[c] - cube_levels[l]) < std::abs(channel[c] - cube_levels[level[c]])) {
                level[c] = l;
            }
        }
    }
    int best = 16 + 36 * level[0] + 6 * level[1] + level[2];
    int best_distance = squared_distance(red, green, blue, cube_levels[level[0]], cube_levels[level[1]],
                                         cube_levels[level[2]]);
    for (int grey = 0; grey < 24; ++grey) {
        const int value = 8 + 10 * grey;
        const int distance = squared_distance(red, green, blue, value, value, value);
        if (distance < best_distance) {
            best = 232 + grey;
            best_distance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::uint8_t nearest_ansi_16(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    static constexpr std::uint8_t ansi[16][3] = {
        {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},    {0, 0, 170},   {170, 0, 170},
        {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 85, 85},   {85, 255, 85}, {255, 255, 85},
        {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255},
    };
    int best = 0;
    int best_distance = squared_distance(red, green, blue, ansi[0][0], ansi[0][1], ansi[0][2]);
    for (int index = 1; index < 16; ++index) {
        const int distance =
            squared_distance(red, green, blue, ansi[index][0], ansi[index][1], ansi[index][2]);
        if (distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::uint32_t terminal_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue, ColourDepth depth)
{
    switch (depth) {
        case ColourDepth::truecolour:
            return static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
        case ColourDepth::indexed256:
            return nearest_xterm_256(red, green, blue);
        case ColourDepth::ansi16:
            // The palette depth's own colours (the border's black, the notice's grey) are
            // entries that hold the same colour in the PC's order as in ANSI's.
        case ColourDepth::palette:
            return nearest_ansi_16(red, green, blue);
    }
    return 0;
}

std::uint32_t terminal_colour(const std::uint8_t* dac_entry, ColourDepth depth)
{
    return terminal_colour(dac_component_to_8bit(dac_entry[0]), dac_component_to_8bit(dac_entry[1]),
                           dac_component_to_8bit(dac_entry[2]), depth);
}
