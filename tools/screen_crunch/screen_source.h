#pragma once

// A screen as its readable source describes it (the format is told in screens/README.md): for
// each row, the cells that the screen writes from column 1, each a code page 437 character and
// its attribute. Cells past a row's last one are not written and keep the mode set's blanks.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int screen_columns = 80;
inline constexpr std::uint8_t mode_set_blank_attribute = 0x07;

struct SourceCell {
    std::uint8_t character;  // code page 437
    std::uint8_t attribute;  // foreground in bits 0-3, background in bits 4-6, never the blink bit
    // A blank on black whose foreground does not show ("." in the colour layer): it is drawn in
    // whatever foreground is current, so the stream needs no colour code for it. Its attribute
    // reads as the mode set's 0x07.
    bool any_foreground;
};

using SourceRow = std::vector<SourceCell>;

enum class PhoneForm : std::uint8_t { national, international };

// A row of the screen whose text ends in one of the board's telephone numbers. The text is
// centred between first_column and last_column; the number is replaced by the configured one.
struct NumberSlot {
    PhoneForm form;
    int row;            // 1-based
    int first_column;   // the first column inside the box's lines
    int last_column;    // the last column inside the box's lines
    std::string drawn;  // the number the source is drawn with, code page 437
};

struct ScreenSource {
    std::string file_name;             // for messages
    std::string image_name;            // the ScreenImage it becomes, e.g. intro_screen
    int rows = 0;                      // rows of the text mode it is drawn in
    std::vector<SourceRow> row_cells;  // one entry per row; an empty row is not written at all
    std::vector<NumberSlot> numbers;
};

// A source that cannot be read: the message names the file and the line.
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a screen source. Throws SourceError.
ScreenSource parse_screen_source(std::string_view text, const std::string& file_name);

// The code page 437 byte of each character of a UTF-8 text. Throws SourceError naming where for
// a character that code page 437 lacks or for bytes that are not UTF-8.
std::string utf8_to_cp437(std::string_view text, const std::string& where);

// The whole screen as a mode set followed by the stream leaves it: rows x 80 cells, the cells
// the source writes and the mode set's blank (space, 0x07) in every other one.
std::vector<SourceCell> screen_cells(const ScreenSource& source);
