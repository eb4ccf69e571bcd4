#include <cstring>

#include "pc/pc.h"

std::uint8_t pc_cell_memory[pc_cell_memory_bytes];
PcDisplay pc_display;
std::uint8_t pc_dac[256][3];

// The VGA's attribute controller maps colour 6 to DAC 20 (brown) and 8-15 to the bright block.
const std::uint8_t pc_attribute_palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

namespace {

void clear_page()
{
    for (std::size_t cell = 0; cell < pc_cell_memory_bytes; cell += 2) {
        pc_cell_memory[cell] = ' ';
        pc_cell_memory[cell + 1] = 0x07;
    }
}

// Entries 0-63 are the EGA's 64 colours: bits rgbRGB, the capitals at two thirds, the small
// letters at one third of full intensity.
void load_standard_dac()
{
    std::memset(pc_dac, 0, sizeof pc_dac);
    for (int index = 0; index < 64; ++index) {
        for (int component = 0; component < 3; ++component) {
            const int primary_bit = 2 - component;  // R is bit 2, G bit 1, B bit 0
            const int primary = (index >> primary_bit) & 1;
            const int secondary = (index >> (primary_bit + 3)) & 1;
            pc_dac[index][component] = static_cast<std::uint8_t>(42 * primary + 21 * secondary);
        }
    }
}

}  // namespace

void pc_reset_display(std::uint8_t mode_number, std::uint8_t rows)
{
    pc_set_video_mode(mode_number);
    pc_display.rows = rows;
    pc_display.mode_changes = 0;
}

void pc_set_video_mode(std::uint8_t mode_number)
{
    pc_display.mode_number = mode_number;
    pc_display.columns = mode_number <= 1 ? 40 : 80;
    pc_display.rows = 25;
    pc_display.cursor_column = 1;
    pc_display.cursor_row = 1;
    ++pc_display.mode_changes;
    clear_page();
    load_standard_dac();
}

void pc_load_8x8_font()
{
    pc_display.rows = 50;
    ++pc_display.mode_changes;
}

void pc_set_cursor(std::uint8_t column, std::uint8_t row)
{
    pc_display.cursor_column = column;
    pc_display.cursor_row = row;
}
