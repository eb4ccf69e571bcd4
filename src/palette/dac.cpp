#include "palette/palette.h"
#include "pc/pc.h"

// The retrace is the platform's frame clock; the terminal is brought up to date at each one.
void wait_vertical_retrace()
{
    pc_wait_frame();
}

void read_dac_entry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    red = pc_dac[index][0];
    green = pc_dac[index][1];
    blue = pc_dac[index][2];
}

void write_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    pc_dac[index][0] = red & 0x3F;
    pc_dac[index][1] = green & 0x3F;
    pc_dac[index][2] = blue & 0x3F;
}
