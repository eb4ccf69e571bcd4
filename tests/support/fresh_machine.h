#pragma once

// Every room of the system back to its start, on a fresh in-memory PC.

#include "app/program.h"
#include "application/form_input.h"
#include "console/text_console.h"
#include "palette/palette.h"
#include "pc/memory/memory_platform.h"
#include "stops/stops.h"

inline void fresh_machine(std::uint8_t mode_number = 3, std::uint8_t rows = 25)
{
    memory_platform_reset(mode_number, rows);
    reset_console();
    reset_program();
    reset_palette();
    reset_application();
}

// The character and attribute of the cell at column x, row y (1-based, 80-column rows).
inline std::uint8_t char_at(int x, int y)
{
    return pc_cell_memory[((y - 1) * pc_display.columns + (x - 1)) * 2];
}

inline std::uint8_t attribute_at(int x, int y)
{
    return pc_cell_memory[((y - 1) * pc_display.columns + (x - 1)) * 2 + 1];
}
