/*
 * Keeps a 1-based cursor and a text attribute over the platform's cell memory and turns characters
 * and keys into changes there. open_console comes first: it copies mode and cursor from pc_display
 * into console, which the rest relies on. Cursor moves go through place_cursor, so both copies
 * stay in step. Key reads and echoes finish in act_on_break, where a pending break ends the
 * program.
 */
#include "console/text_console.h"

#include <cstring>

#include "pc/ascii.h"
#include "pc/pc.h"
#include "stops/stops.h"

TextConsoleState console;

namespace {

constexpr std::uint16_t eight_pixel_font = 0x100;

// The text modes of a colour or monochrome adapter; opening the console and setting a mode fall
// back to mode 3 from any other.
bool is_text_mode(std::uint8_t mode_number)
{
    return mode_number <= 3 || mode_number == 7;
}

void read_back_mode()
{
    console.columns = pc_display.columns;
    console.rows = pc_display.rows != 0 ? pc_display.rows : 25;
    // Mode 3 with 50 rows gives 0x103, a word set_text_mode accepts, so a saved mode can be set
    // again.
    console.current_text_mode =
        static_cast<std::uint16_t>(pc_display.mode_number | (console.rows > 25 ? eight_pixel_font : 0));
    console.cursor_x = pc_display.cursor_column;
    console.cursor_y = pc_display.cursor_row;
}

std::size_t cell_offset(std::uint8_t x, std::uint8_t y)
{
    // Two bytes a cell: column 40 of row 4 in an 80-column mode is at (3 * 80 + 39) * 2 = 558.
    return (static_cast<std::size_t>(y - 1) * console.columns + (x - 1)) * 2;
}

void place_cursor(std::uint8_t x, std::uint8_t y)
{
    console.cursor_x = x;
    console.cursor_y = y;
    pc_set_cursor(x, y);
}

void scroll_up()
{
    const std::size_t row_bytes = std::size_t{console.columns} * 2;
    const std::size_t page_bytes = row_bytes * console.rows;
    // The two ranges overlap, which memcpy does not allow.
    std::memmove(pc_cell_memory, pc_cell_memory + row_bytes, page_bytes - row_bytes);
    for (std::size_t cell = page_bytes - row_bytes; cell < page_bytes; cell += 2) {
        pc_cell_memory[cell] = ' ';
        pc_cell_memory[cell + 1] = console.text_attribute;
    }
}

void line_feed()
{
    if (console.cursor_y < console.rows) {
        place_cursor(console.cursor_x, static_cast<std::uint8_t>(console.cursor_y + 1));
    } else {
        scroll_up();
    }
}

// The echo rules without the look at the break key, so that the break stop can use them for
// its own "^C".
void put_char(std::uint8_t character)
{
    switch (character) {
        case 7:
            pc_beep();
            return;
        case 8:
            // A backspace stops at column 1 and leaves the character in its cell.
            if (console.cursor_x > 1)
                place_cursor(static_cast<std::uint8_t>(console.cursor_x - 1), console.cursor_y);
            return;
        case 10:
            line_feed();
            return;
        case 13:
            place_cursor(1, console.cursor_y);
            return;
        default:
            break;
    }
    const std::size_t offset = cell_offset(console.cursor_x, console.cursor_y);
    pc_cell_memory[offset] = character;
    pc_cell_memory[offset + 1] = console.text_attribute;
    if (console.cursor_x < console.columns) {
        place_cursor(static_cast<std::uint8_t>(console.cursor_x + 1), console.cursor_y);
    } else {
        // The wrap comes at once, so the cursor never rests past the edge, and filling the bottom
        // right cell scrolls the page.
        place_cursor(1, console.cursor_y);
        line_feed();
    }
}

}  // namespace

void open_console()
{
    if (!is_text_mode(pc_display.mode_number)) pc_set_video_mode(3);
    read_back_mode();
    // Read before a later mode set clears the page; the mask drops the blink bit.
    console.normal_attribute = pc_cell_memory[cell_offset(console.cursor_x, console.cursor_y) + 1] & 0x7F;
    console.text_attribute = console.normal_attribute;
    console.pending_scan_code = 0;
    pc_clear_break();
    set_closing_hook(close_console);
}

void close_console()
{
    act_on_break();
}

void set_text_mode(std::uint16_t mode)
{
    std::uint8_t mode_number = static_cast<std::uint8_t>(mode & 0xFF);
    if (!is_text_mode(mode_number)) mode_number = 3;
    pc_set_video_mode(mode_number);
    // The font must follow the mode set, which puts the rows back to 25.
    if ((mode >> 8) != 0) pc_load_8x8_font();
    read_back_mode();
    console.text_attribute = console.normal_attribute;
}

std::uint16_t current_text_mode()
{
    return console.current_text_mode;
}

void set_text_colour(std::uint8_t colour)
{
    // The background bits stay: over 0x07, colour 8 gives 0x08 and colour 20 gives 0x84, with the
    // blink bit set.
    console.text_attribute = static_cast<std::uint8_t>((console.text_attribute & 0x70) | (colour & 0x0F) |
                                                       (colour > 15 ? 0x80 : 0));
}

void goto_xy(std::uint8_t x, std::uint8_t y)
{
    if (x >= 1 && x <= console.columns && y >= 1 && y <= console.rows) place_cursor(x, y);
}

std::uint8_t where_x()
{
    return console.cursor_x;
}

std::uint8_t read_key()
{
    std::uint8_t result;
    // A key without a character is returned as 0, and its scan code answers the next call, ahead
    // of the buffer.
    if (console.pending_scan_code != 0) {
        result = console.pending_scan_code;
        console.pending_scan_code = 0;
    } else {
        std::uint16_t entry;
        while (!pc_key_buffer_pop(entry)) pc_wait_for_key();
        const std::uint8_t character = static_cast<std::uint8_t>(entry & 0xFF);
        const std::uint8_t scan_code = static_cast<std::uint8_t>(entry >> 8);
        if (entry == pc_break_key_entry) {
            result = 3;
        } else {
            result = character;
            if (character == 0) console.pending_scan_code = scan_code;
        }
    }
    act_on_break();
    return result;
}

void echo_char(std::uint8_t character)
{
    put_char(character);
    act_on_break();
}

void act_on_break()
{
    if (!pc_break_pending()) return;
    // The flag is cleared before the stop because close_console, the closing hook, tests it again.
    pc_clear_break();
    pc_key_buffer_clear();
    constexpr std::uint8_t break_echo[] = {'^', 'C', '\r', '\n'};
    for (const std::uint8_t character : break_echo) put_char(character);
    stop_program(255);
}

std::uint8_t up_case(std::uint8_t character)
{
    return ascii_upper(character);
}

std::span<std::uint8_t> cell_memory()
{
    return {pc_cell_memory, pc_cell_memory_bytes};
}

void reset_console()
{
    console = TextConsoleState{};
}
