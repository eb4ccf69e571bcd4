#pragma once

// TextConsole: the console and display services the system's rooms use: text modes, the
// cursor, the text attribute, key input, the echo of one character, the break key and the cell
// memory that screens are decoded into.

#include <cstdint>
#include <span>

struct TextConsoleState {
    std::uint16_t current_text_mode;  // mode number, plus 0x100 when more than 25 rows
    std::uint8_t columns;
    std::uint8_t rows;
    std::uint8_t cursor_x;  // 1-based
    std::uint8_t cursor_y;  // 1-based
    std::uint8_t text_attribute;
    std::uint8_t normal_attribute;
    std::uint8_t pending_scan_code;
};
extern TextConsoleState console;

void open_console();
void close_console();
void set_text_mode(std::uint16_t mode);
std::uint16_t current_text_mode();
void set_text_colour(std::uint8_t colour);
void goto_xy(std::uint8_t x, std::uint8_t y);
std::uint8_t where_x();
std::uint8_t read_key();
void echo_char(std::uint8_t character);
void act_on_break();
std::uint8_t up_case(std::uint8_t character);

// The visible page from its first cell: 80 cells a row in every mode the system sets, 2 bytes a
// cell. Writes are bounded by the span's end.
std::span<std::uint8_t> cell_memory();

// A closed console, for tests.
void reset_console();
