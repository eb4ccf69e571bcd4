// Random displays, DAC changes and resizes through the presenter, its updates read back by a
// terminal (libvterm). After every update that had room to finish, the terminal shows exactly the
// window of the display that the presenter says it shows, in the display's colours, with the
// cursor at the display cursor's place, the rest of the terminal black, and on a terminal smaller
// than the display the notice on its last row. Every update, finished or cut short by a small
// buffer, holds no control byte outside the sequences the presenter means to send, and the
// terminal finds nothing in it that it does not know.
//
// Input layout: a set-up byte (bits 0-1 the colour depth, bit 2 the raw CP437 form, bits 3-4 the
// start mode), then operations: an operation byte whose low 3 bits pick the operation, and the
// bytes it takes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pc/cp437.h"
#include "pc/pc.h"
#include "pc/terminal/draw/presenter.h"
#include "pc/utf8.h"
#include "support/vterm_screen.h"

namespace {

// The failing check's line goes out before the abort, so that a crash says what it found.
void check(bool condition, unsigned line = __builtin_LINE())
{
    if (condition) return;
    std::fprintf(stderr, "presenter_fuzz: the check on line %u failed\n", line);
    std::abort();
}

TerminalShown shown;
char update[presenter_update_max_bytes];

// The sequences an update may hold: CSI, an optional "?", parameters, and one of these finals.
struct AllowedSequence {
    bool private_mode;  // "CSI ?"
    char final_byte;
};
constexpr AllowedSequence allowed_sequences[] = {
    {true, 'h'},   // synchronized output on (2026)
    {true, 'l'},   // synchronized output off (2026), cursor hidden (25)
    {false, 'm'},  // SGR
    {false, 'H'},  // CUP
    {false, 'G'},  // CHA
    {false, 'J'},  // erase the display (2)
    {false, 'K'},  // erase to the end of the row, beyond the screen
};

// The private modes an update may set or reset: synchronized output, the cursor, and autowrap
// (off while an update writes into the terminal's last column).
bool allowed_private_mode(std::string_view parameters)
{
    return parameters == "2026" || parameters == "25" || parameters == "7";
}

std::size_t utf8_length(std::uint8_t lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF5) return 4;
    return 0;
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// One OSC 4 of entry sets with n 0-15: one pair in rgb:RR/GG/BB, or up to `pairs` of them in
// #rrggbb where the terminal takes several; returns its length.
std::size_t palette_set_length(std::string_view bytes, int pairs)
{
    constexpr std::string_view start = "\x1b]4;";
    check(bytes.substr(0, start.size()) == start);
    std::size_t at = start.size();
    for (int pair = 1;; ++pair) {
        check(pair <= pairs);
        std::size_t index = 0;
        const std::size_t digits_start = at;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9')
            index = index * 10 + static_cast<std::size_t>(bytes[at++] - '0');
        check(at > digits_start && at - digits_start <= 2 && index < 16);
        if (pairs == 1) {
            constexpr std::string_view rgb = ";rgb:";
            check(bytes.substr(at, rgb.size()) == rgb);
            at += rgb.size();
            for (int channel = 0; channel < 3; ++channel) {
                check(at + 2 <= bytes.size() && is_hex(bytes[at]) && is_hex(bytes[at + 1]));
                at += 2;
                if (channel < 2) check(at < bytes.size() && bytes[at++] == '/');
            }
        } else {
            check(bytes.substr(at, 2) == ";#");
            at += 2;
            for (int digit = 0; digit < 6; ++digit) check(at < bytes.size() && is_hex(bytes[at++]));
        }
        if (bytes.substr(at, 2) == "\x1b\\") return at + 2;
        check(pairs > 1 && at < bytes.size() && bytes[at++] == ';');
    }
}

void check_update_bytes(std::string_view bytes, GlyphEncoding encoding, bool palette, int pairs)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[at]);
        if (byte == 0x1B && palette && at + 1 < bytes.size() && bytes[at + 1] == ']') {
            at += palette_set_length(bytes.substr(at), pairs);
            continue;
        }
        if (byte == 0x1B) {
            check(at + 1 < bytes.size() && bytes[at + 1] == '[');
            at += 2;
            const bool private_mode = at < bytes.size() && bytes[at] == '?';
            if (private_mode) ++at;
            const std::size_t parameters_start = at;
            while (at < bytes.size() && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) ++at;
            check(at < bytes.size());
            const std::string_view parameters = bytes.substr(parameters_start, at - parameters_start);
            const char final_byte = bytes[at++];
            bool allowed = false;
            for (const AllowedSequence& sequence : allowed_sequences) {
                allowed =
                    allowed || (sequence.private_mode == private_mode && sequence.final_byte == final_byte);
            }
            check(allowed);
            if (private_mode) check(allowed_private_mode(parameters));
            if (final_byte == 'J') check(parameters == "2");
            continue;
        }
        check(byte >= 0x20 && byte != 0x7F);
        if (encoding == GlyphEncoding::cp437) {
            check(byte < 0x80 || (byte >= 0xA0 && byte != 0xFF));
            ++at;
            continue;
        }
        const std::size_t length = utf8_length(byte);
        check(length != 0 && at + length <= bytes.size());
        char32_t code_point = length == 1 ? byte : byte & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length; ++i) {
            const auto continuation = static_cast<std::uint8_t>(bytes[at + i]);
            check((continuation & 0xC0) == 0x80);
            code_point = code_point << 6 | (continuation & 0x3F);
        }
        check(code_point >= 0xA0 || code_point < 0x80);  // no C1 control
        at += length;
    }
}

std::string utf8_of(char32_t code_point)
{
    char bytes[4];
    return std::string(bytes, static_cast<std::size_t>(encode_utf8(code_point, bytes)));
}

// What the terminal shows for a display character.
std::string expected_text(std::uint8_t character, GlyphEncoding encoding)
{
    if (encoding == GlyphEncoding::utf8) return character == 0 ? " " : utf8_of(cp437_to_unicode[character]);
    // The raw form: the bytes that would act as controls go out as spaces, 0x80-0x9F as the letter
    // without its accent. libvterm, an 8-bit terminal without CP437, draws the upper half as the
    // lower half's characters.
    static constexpr char c1_letters[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPf";
    if (character < 0x20 || character == 0x7F || character == 0xFF) return " ";
    if (character >= 0x80 && character < 0xA0) return std::string(1, c1_letters[character - 0x80]);
    return std::string(1, static_cast<char>(character & 0x7F));
}

bool colour_matches(const TerminalColour& shown_colour, std::uint8_t text_colour, ColourDepth depth)
{
    const std::uint8_t* entry = pc_dac[pc_attribute_palette[text_colour]];
    // round(c * 255 / 63), written out here rather than taken from the presenter.
    const int red = (entry[0] * 255 + 31) / 63;
    const int green = (entry[1] * 255 + 31) / 63;
    const int blue = (entry[2] * 255 + 31) / 63;
    switch (depth) {
        case ColourDepth::truecolour:
            return shown_colour.index < 0 && shown_colour.red == red && shown_colour.green == green &&
                   shown_colour.blue == blue;
        case ColourDepth::indexed256:
            return shown_colour.index == nearest_xterm_256(static_cast<std::uint8_t>(red),
                                                           static_cast<std::uint8_t>(green),
                                                           static_cast<std::uint8_t>(blue));
        case ColourDepth::ansi16:
            return shown_colour.index == nearest_ansi_16(static_cast<std::uint8_t>(red),
                                                         static_cast<std::uint8_t>(green),
                                                         static_cast<std::uint8_t>(blue));
        case ColourDepth::palette:
            // The text colour's own entry, which the terminal shows in the DAC's colour.
            return shown_colour.index == text_colour && shown_colour.red == red &&
                   shown_colour.green == green && shown_colour.blue == blue;
    }
    return false;
}

bool rgb_matches(const TerminalColour& shown_colour, int red, int green, int blue, ColourDepth depth)
{
    const auto r = static_cast<std::uint8_t>(red), g = static_cast<std::uint8_t>(green),
               b = static_cast<std::uint8_t>(blue);
    switch (depth) {
        case ColourDepth::truecolour:
            return !shown_colour.is_default && shown_colour.index < 0 && shown_colour.red == red &&
                   shown_colour.green == green && shown_colour.blue == blue;
        case ColourDepth::indexed256:
            return shown_colour.index == nearest_xterm_256(r, g, b);
        case ColourDepth::ansi16:
        case ColourDepth::palette:
            return shown_colour.index == nearest_ansi_16(r, g, b);
    }
    return false;
}

void check_terminal_shows_display(const VtermScreen& screen, ColourDepth depth, GlyphEncoding encoding)
{
    check(screen.unhandled().empty());
    const int columns = pc_display.columns;
    const int rows = pc_display.rows;
    // A terminal smaller than the display gives its last row to the notice (when it has two).
    const bool notice = screen.rows() >= 2 && (screen.rows() < rows || screen.columns() < columns);
    const int above_notice = screen.rows() - (notice ? 1 : 0);
    check(shown.notice == notice);
    check(shown.window_rows == std::min(rows, above_notice));
    check(shown.window_columns == std::min(columns, screen.columns()));
    check(shown.window_top >= 0 && shown.window_top + shown.window_rows <= rows);
    check(shown.window_left >= 0 && shown.window_left + shown.window_columns <= columns);
    for (int row = 0; row < screen.rows(); ++row) {
        for (int column = 0; column < screen.columns(); ++column) {
            const TerminalCell cell = screen.cell(row, column);
            if (row >= above_notice) {  // the notice: black on light grey
                check(rgb_matches(cell.background, 170, 170, 170, depth));
                check(rgb_matches(cell.foreground, 0, 0, 0, depth));
                continue;
            }
            if (row >= shown.window_rows || column >= shown.window_columns) {  // the black border
                check(cell.text == " " && rgb_matches(cell.background, 0, 0, 0, depth));
                continue;
            }
            const std::size_t at = (static_cast<std::size_t>(shown.window_top + row) * pc_display.columns +
                                    static_cast<std::size_t>(shown.window_left + column)) *
                                   2;
            const std::uint8_t character = pc_cell_memory[at];
            const std::uint8_t attribute = pc_cell_memory[at + 1];
            check(cell.text == expected_text(character, encoding));
            // On the terminal's palette only the entries that show are set: a glyph without ink
            // (outside the cursor's cell) shows no foreground, so only its index must be right.
            const bool cursor_cell = shown.window_top + row == pc_display.cursor_row - 1 &&
                                     shown.window_left + column == pc_display.cursor_column - 1;
            const bool ink = character != 0xFF && expected_text(character, encoding) != " ";
            if (depth == ColourDepth::palette && !ink && !cursor_cell) {
                check(cell.foreground.index == (attribute & 0x0F));
            } else {
                check(colour_matches(cell.foreground, attribute & 0x0F, depth));
            }
            check(colour_matches(cell.background, (attribute >> 4) & 0x07, depth));
            check(cell.blink == ((attribute & 0x80) != 0));
        }
    }
    // The cursor on the display cursor's cell, inside the window (a cursor still at home while the
    // window waits at the display's foot, on the window's nearest cell), and shown.
    check(screen.cursor_visible());
    check(screen.cursor_row() ==
          std::clamp(pc_display.cursor_row - 1 - shown.window_top, 0, shown.window_rows - 1));
    check(screen.cursor_column() ==
          std::clamp(pc_display.cursor_column - 1 - shown.window_left, 0, shown.window_columns - 1));
}

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool done() const
    {
        return at >= size;
    }
    std::uint8_t next()
    {
        return at < size ? data[at++] : 0;
    }
    std::size_t next_word()
    {
        const std::size_t high = next();
        return high << 8 | next();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    Input input{data, size};
    const std::uint8_t setup = input.next();
    const auto depth = static_cast<ColourDepth>(setup & 3);
    const GlyphEncoding encoding = (setup & 4) != 0 ? GlyphEncoding::cp437 : GlyphEncoding::utf8;
    const int start_rows = (setup & 8) != 0 ? 50 : 25;
    const int start_columns = (setup & 16) != 0 ? 40 : 80;

    pc_reset_display(3, static_cast<std::uint8_t>(start_rows));
    int terminal_rows = start_rows;
    int terminal_columns = start_columns;
    presenter_reset(shown, static_cast<std::uint16_t>(terminal_rows),
                    static_cast<std::uint16_t>(terminal_columns));
    VtermScreen screen(terminal_rows, terminal_columns, encoding == GlyphEncoding::utf8);
    // The terminal's own palette carries the colours: xterm takes the entries it is sent, one a
    // sequence or all in one; alacritty seven a sequence at most.
    const int pairs = (setup & 96) == 32 ? 7 : (setup & 96) == 64 ? 16 : 1;
    presenter_set_palette_form(shown, PaletteForm::osc4, pairs);
    if (depth == ColourDepth::palette)
        screen.behave_as(pairs == 7 ? terminal_kinds::alacritty : terminal_kinds::xterm);

    const auto display_cells = [] { return static_cast<std::size_t>(pc_display.rows) * pc_display.columns; };
    const auto present = [&](std::size_t capacity) {
        const std::size_t length = present_display(shown, depth, encoding, update, capacity);
        check(length <= capacity);
        const std::string_view bytes(update, length);
        check_update_bytes(bytes, encoding, depth == ColourDepth::palette, pairs);
        screen.feed(bytes);
        if (capacity == sizeof update) check_terminal_shows_display(screen, depth, encoding);
    };

    while (!input.done()) {
        const std::uint8_t operation = input.next();
        switch (operation & 7) {
            case 0: {  // one cell
                const std::size_t cell = input.next_word() % display_cells();
                pc_cell_memory[cell * 2] = input.next();
                pc_cell_memory[cell * 2 + 1] = input.next();
                break;
            }
            case 1: {  // a run of cells
                const std::size_t first = input.next_word() % display_cells();
                const std::size_t count = input.next();
                const std::uint8_t character = input.next();
                const std::uint8_t attribute = input.next();
                for (std::size_t cell = first; cell < first + count && cell < display_cells(); ++cell) {
                    pc_cell_memory[cell * 2] = character;
                    pc_cell_memory[cell * 2 + 1] = attribute;
                }
                break;
            }
            case 2: {  // a DAC entry
                const std::uint8_t index = input.next();
                for (int component = 0; component < 3; ++component)
                    pc_dac[index][component] = input.next() & 0x3F;
                break;
            }
            case 3: {  // the cursor
                const std::uint8_t column = input.next();
                const std::uint8_t row = input.next();
                pc_set_cursor(static_cast<std::uint8_t>(1 + column % pc_display.columns),
                              static_cast<std::uint8_t>(1 + row % pc_display.rows));
                break;
            }
            case 4: {  // the terminal is resized
                terminal_rows = 1 + input.next() % 60;
                terminal_columns = 1 + input.next() % 100;
                screen.resize(terminal_rows, terminal_columns);
                presenter_resize(shown, static_cast<std::uint16_t>(terminal_rows),
                                 static_cast<std::uint16_t>(terminal_columns));
                break;
            }
            case 5: {  // a mode set: 80x25, 80x50 or 40x25
                const std::uint8_t mode = input.next() % 3;
                pc_set_video_mode(mode == 2 ? 1 : 3);
                if (mode == 1) pc_load_8x8_font();
                break;
            }
            case 6: {  // an update into a buffer that may be too small for it
                const std::size_t capacity = (operation >> 3) == 0 ? sizeof update : input.next() * 8u;
                present(capacity);
                break;
            }
            case 7: {  // another program draws on the terminal; the presenter is told
                screen.feed("\x1b[1;1Hsomething else\x1b[7m!");
                presenter_invalidate(shown);
                break;
            }
        }
    }
    present(sizeof update);
    return 0;
}
