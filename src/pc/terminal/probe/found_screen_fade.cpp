#include "pc/terminal/probe/found_screen_fade.h"

#include "pc/terminal/draw/palette_sequences.h"

namespace {

std::uint8_t high_byte(std::uint16_t value)
{
    return static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::uint8_t found_screen_faded(std::uint8_t component, int fall)
{
    if (fall <= 0) return component;
    if (fall >= found_screen_black) return 0;
    // A DAC step is 255/63 of an 8-bit level.
    const int drop = (fall * 255 + found_screen_black / 2) / found_screen_black;
    return static_cast<std::uint8_t>(component > drop ? component - drop : 0);
}

bool found_screen_fades(const ColourTakeover& takeover)
{
    return takeover.palette.stage == PaletteStage::usable && !takeover.palette.give_back_by_reset &&
           !takeover.first_fade_over;
}

std::size_t found_screen_fade(const ColourTakeover& takeover, int fall, char* out)
{
    if (!found_screen_fades(takeover)) return 0;
    std::size_t length = 0;
    for (int index = 0; index < 16; ++index) {
        const std::uint16_t* colour = takeover.palette.colours[index];
        length += palette_set(takeover.palette.form, index, found_screen_faded(high_byte(colour[0]), fall),
                              found_screen_faded(high_byte(colour[1]), fall),
                              found_screen_faded(high_byte(colour[2]), fall), out + length);
    }
    if (takeover.default_colours != DefaultColours::fading) return length;
    for (int which = 0; which < 2; ++which) {
        const std::uint16_t* colour = takeover.defaults[which];
        const std::uint16_t faded[3] = {found_screen_faded(high_byte(colour[0]), fall),
                                        found_screen_faded(high_byte(colour[1]), fall),
                                        found_screen_faded(high_byte(colour[2]), fall)};
        length += default_colour_set(10 + which, faded, 2, out + length);
    }
    return length;
}
