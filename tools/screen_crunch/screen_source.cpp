/*
 * Reads the text form of a screen into a ScreenSource and lays such a source out as a full grid of
 * cells. The parser goes through the lines once: header lines are split into words, while a layer
 * takes the next "rows" lines whole. Glyph rows are held back until the colour layer arrives, and
 * each pair of rows then becomes one row of cells. The rows must therefore be given before numbers
 * and layers, the glyphs before the colours, and a colour's own line before the layer that uses
 * it. Every broken rule ends the parse with a SourceError.
 */
#include "screen_crunch/screen_source.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>

#include "pc/cp437.h"
#include "pc/utf8.h"

namespace {

constexpr int most_rows = 50;

// Callers go on to use what they have just checked, such as the position of a dash, so this must
// never return.
[[noreturn]] void fail(const std::string& where, const std::string& message)
{
    throw SourceError(where + ": " + message);
}

std::string line_place(const std::string& file_name, std::size_t line_number)
{
    return file_name + ":" + std::to_string(line_number);
}

// The lines are views into text, which must outlive them. Empty lines are kept, so an index here
// is always the line number less one.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A carriage return would otherwise count as a column of a layer row.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // Ends at a last line without a newline. A text that does end in one yields no extra empty
        // line: "a\nb\n" gives two.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Header words, up to a "#" that starts a comment.
std::vector<std::string_view> split_words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        // Only a "#" at the start of a word opens a comment: "rows 25 # tall" gives two words, but
        // "a#b" stays one.
        if (at == line.size() || line[at] == '#') break;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        words.push_back(line.substr(start, at - start));
    }
    return words;
}

std::optional<int> to_number(std::string_view word)
{
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be used up, so "12x" and an empty word are refused, as is a value too
    // large for an int.
    if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Both low and high are themselves accepted. The message repeats the word as written, so the
// mistake can be found in the source.
int number_in_range(std::string_view word, int low, int high, const std::string& where, const char* what)
{
    const std::optional<int> value = to_number(word);
    if (!value || *value < low || *value > high) {
        fail(where, std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", not \"" + std::string(word) + "\"");
    }
    return *value;
}

bool is_identifier(std::string_view word)
{
    if (word.empty() || (word[0] >= '0' && word[0] <= '9')) return false;
    for (const char c : word) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Lower-case letters give -1, which leaves "a" to "f" free for the screen's own colour lines.
int hex_digit_value(char code)
{
    if (code >= '0' && code <= '9') return code - '0';
    if (code >= 'A' && code <= 'F') return code - 'A' + 10;
    return -1;
}

// The colour layer's codes: hex digits are their foreground on black, "." a blank of any
// foreground, and the screen's own "colour" lines add the rest.
struct ColourCodes {
    std::array<int, 128> attribute{};  // -1: not a code
    ColourCodes()
    {
        // The zeros from the initializer would read as black on black, a valid attribute, so each
        // entry is first marked as unused.
        attribute.fill(-1);
        for (char code = '0'; code <= '9'; ++code) attribute[static_cast<unsigned char>(code)] = code - '0';
        for (char code = 'A'; code <= 'F'; ++code)
            attribute[static_cast<unsigned char>(code)] = code - 'A' + 10;
    }
};

// Kept out of the table: the colour layer handles it before any lookup, and a colour line may not
// name it.
constexpr char any_foreground_code = '.';

void parse_colour_line(const std::vector<std::string_view>& words, ColourCodes& codes,
                       const std::string& where)
{
    // colour C = FG on BG
    if (words.size() != 6 || words[2] != "=" || words[4] != "on" || words[1].size() != 1) {
        fail(where, "a colour line reads \"colour C = FOREGROUND on BACKGROUND\"");
    }
    const char code = words[1][0];
    // What passes lies between "!" and "~", so it is a valid index into the 128 entries. Bytes
    // above 127 fail one of the first two comparisons whether char is signed or not.
    if (code <= ' ' || code > '~' || code == '#' || code == any_foreground_code ||
        hex_digit_value(code) >= 0) {
        fail(
            where,
            std::string("\"") + code +
                "\" cannot name a colour: hex digits and \".\" are built in, \"#\" and blanks are not codes");
    }
    // The built-in codes were refused above, so an entry already set here comes from an earlier
    // colour line.
    if (codes.attribute[static_cast<unsigned char>(code)] >= 0) {
        fail(where, std::string("colour \"") + code + "\" is named twice");
    }
    const int foreground = number_in_range(words[3], 0, 15, where, "a foreground");
    // Stopping at 7 keeps the background within bits 4-6 and the blink bit clear.
    const int background = number_in_range(words[5], 0, 7, where, "a background");
    // Foreground 14 on background 1 gives 1 << 4 | 14, which is 0x1E.
    codes.attribute[static_cast<unsigned char>(code)] = background << 4 | foreground;
}

// Takes the raw line as well as its words, because splitting loses the spacing inside the drawn
// number. That number may itself contain spaces, so eight words are the minimum, not the exact
// count. The rows must be known already, as they bound the row number.
NumberSlot parse_number_line(std::string_view line, const std::vector<std::string_view>& words, int rows,
                             const std::string& where)
{
    // number national|international row R columns A-B drawn TEXT
    if (words.size() < 8 || words[2] != "row" || words[4] != "columns" || words[6] != "drawn") {
        fail(where,
             "a number line reads \"number national|international row R columns FIRST-LAST drawn NUMBER\"");
    }
    NumberSlot slot{};
    if (words[1] == "national") {
        slot.form = PhoneForm::national;
    } else if (words[1] == "international") {
        slot.form = PhoneForm::international;
    } else {
        fail(where, "a number is national or international, not \"" + std::string(words[1]) + "\"");
    }
    slot.row = number_in_range(words[3], 1, rows, where, "a number's row");
    const std::string_view columns = words[5];
    const std::size_t dash = columns.find('-');
    if (dash == std::string_view::npos) fail(where, "columns are given as FIRST-LAST");
    slot.first_column = number_in_range(columns.substr(0, dash), 1, screen_columns, where, "a first column");
    // The lower bound makes a slot at least two columns wide. A first column of 80 leaves no valid
    // last column, so it is refused here.
    slot.last_column = number_in_range(columns.substr(dash + 1), slot.first_column + 1, screen_columns, where,
                                       "a last column");
    // The drawn number is everything after "drawn ", to the end of the line.
    const std::size_t drawn_at = line.find(" drawn ");
    std::string_view drawn = line.substr(drawn_at + 7);
    while (!drawn.empty() && drawn.front() == ' ') drawn.remove_prefix(1);
    while (!drawn.empty() && drawn.back() == ' ') drawn.remove_suffix(1);
    // Converted now so that it can later be compared byte for byte with the characters of the
    // row's cells.
    slot.drawn = utf8_to_cp437(drawn, where);
    return slot;
}

// Decodes one UTF-8 character at text[at]; advances at. Returns -1 for bytes that are not UTF-8.
std::string describe_code_point(long code_point)
{
    char text[16];
    // At least four digits, padded with zeros: 0xE9 reads U+00E9. The largest code point,
    // 0x10FFFF, needs six, which the buffer holds with room to spare.
    const int length = std::snprintf(text, sizeof text, "U+%04lX", code_point);
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

// Each character becomes exactly one byte, so a position in the result is also a column on the
// screen. The parser and the number checks both count on this.
std::string utf8_to_cp437(std::string_view text, const std::string& where)
{
    std::string bytes;
    std::size_t at = 0;
    while (at < text.size()) {
        const Utf8Character character = decode_utf8(text.data() + at, text.size() - at);
        // A length of zero would also leave the loop standing at the same byte forever.
        if (character.length == 0) fail(where, "the text is not UTF-8");
        at += character.length;
        const char32_t code_point = character.code_point;
        if (code_point == '\t') fail(where, "a tab has no column of its own: use spaces");
        const std::uint8_t byte = unicode_to_cp437(code_point);
        // Zero is the table's answer for a character without a counterpart, so the result never
        // contains a zero byte.
        if (byte == 0) fail(where, describe_code_point(code_point) + " is not in code page 437");
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

ScreenSource parse_screen_source(std::string_view text, const std::string& file_name)
{
    ScreenSource source;
    source.file_name = file_name;
    ColourCodes codes;
    const std::vector<std::string_view> lines = split_lines(text);

    std::vector<std::string> glyph_rows;
    // The source line of each glyph row, so that a fault noticed while reading the colours can
    // still point at the glyphs.
    std::vector<std::size_t> glyph_lines;
    bool have_glyphs = false;
    bool have_colours = false;

    std::size_t index = 0;
    while (index < lines.size()) {
        const std::string_view line = lines[index];
        const std::size_t line_number = index + 1;
        const std::string where = line_place(file_name, line_number);
        // Moves on before the line is handled, so a layer finds index at its first row.
        ++index;
        // Applies only between layers. Layer rows are consumed further down, so a glyph row may be
        // empty or begin with "#".
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string_view> words = split_words(line);
        if (words.empty()) continue;
        const std::string_view keyword = words[0];

        if (keyword == "screen") {
            if (words.size() != 2 || !is_identifier(words[1]))
                fail(where, "a screen line reads \"screen NAME\"");
            source.image_name = std::string(words[1]);
        } else if (keyword == "rows") {
            if (words.size() != 2) fail(where, "a rows line reads \"rows N\"");
            // Zero means not given yet, as the accepted range starts at 1. A second value would
            // upset numbers and layers already checked against the first.
            if (source.rows != 0) fail(where, "the rows are given twice");
            source.rows = number_in_range(words[1], 1, most_rows, where, "rows");
        } else if (keyword == "colour") {
            parse_colour_line(words, codes, where);
        } else if (keyword == "number") {
            if (source.rows == 0) fail(where, "give the rows before a number");
            source.numbers.push_back(parse_number_line(line, words, source.rows, where));
            // Compares the new slot with those before it, leaving out itself, so a screen holds at
            // most one number of each form.
            for (std::size_t k = 0; k + 1 < source.numbers.size(); ++k) {
                if (source.numbers[k].form == source.numbers.back().form)
                    fail(where, "that number is placed twice");
            }
        } else if (keyword == "glyphs" || keyword == "colours") {
            if (words.size() != 1) fail(where, "\"" + std::string(keyword) + "\" stands alone on its line");
            if (source.rows == 0) fail(where, "give the rows before the layers");
            const bool glyphs = keyword == "glyphs";
            if (glyphs ? have_glyphs : have_colours)
                fail(where, "the " + std::string(keyword) + " are given twice");
            // Cells are built while the colours are read and need the glyph row of the same index.
            if (!glyphs && !have_glyphs) fail(where, "the glyphs come before the colours");
            // Checked once here, so the row loops can index lines freely. With 25 rows and index
            // at 10, there must be at least 35 lines.
            if (index + static_cast<std::size_t>(source.rows) > lines.size()) {
                fail(where, "the " + std::string(keyword) + " need " + std::to_string(source.rows) +
                                " lines, one for each row");
            }
            if (glyphs) {
                have_glyphs = true;
                // The row and the line advance together, which leaves index at the first line
                // after the layer.
                for (int row = 0; row < source.rows; ++row, ++index) {
                    const std::string row_where = line_place(file_name, index + 1);
                    // Trailing blanks draw nothing: where a row's writing ends is the colour row's to say.
                    std::string glyph_row = utf8_to_cp437(lines[index], row_where);
                    while (!glyph_row.empty() && glyph_row.back() == ' ') glyph_row.pop_back();
                    glyph_rows.push_back(std::move(glyph_row));
                    glyph_lines.push_back(index + 1);
                    // Measured after trimming, so blanks beyond column 80 do no harm.
                    if (glyph_rows.back().size() > static_cast<std::size_t>(screen_columns)) {
                        fail(row_where, "glyph row " + std::to_string(row + 1) + " is wider than 80 columns");
                    }
                }
                continue;
            }
            have_colours = true;
            for (int row = 0; row < source.rows; ++row, ++index) {
                const std::string row_where = line_place(file_name, index + 1);
                const std::string_view colour_row = lines[index];
                const std::string& glyph_row = glyph_rows[static_cast<std::size_t>(row)];
                if (colour_row.size() > static_cast<std::size_t>(screen_columns)) {
                    fail(row_where, "colour row " + std::to_string(row + 1) + " is wider than 80 columns");
                }
                // The reverse is allowed: a colour row may run past its glyphs, and the missing
                // ones count as blanks. Twelve glyphs over ten colour codes are reported as
                // columns 11-12.
                if (glyph_row.size() > colour_row.size()) {
                    fail(line_place(file_name, glyph_lines[static_cast<std::size_t>(row)]),
                         "row " + std::to_string(row + 1) + " draws glyphs in columns " +
                             std::to_string(colour_row.size() + 1) + "-" + std::to_string(glyph_row.size()) +
                             ", past the end of its colour row (which ends where the row's writing ends)");
                }
                SourceRow cells;
                for (std::size_t column = 0; column < colour_row.size(); ++column) {
                    const char code = colour_row[column];
                    const std::uint8_t character = column < glyph_row.size()
                                                       ? static_cast<std::uint8_t>(glyph_row[column])
                                                       : std::uint8_t{' '};
                    const std::string cell_name =
                        "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
                    if (code == any_foreground_code) {
                        if (character != ' ') fail(row_where, cell_name + ": \".\" is for blanks only");
                        cells.push_back(SourceCell{' ', mode_set_blank_attribute, true});
                        continue;
                    }
                    // The cast keeps a byte above 127 from becoming a negative index, and the
                    // comparison keeps it from reading past the table.
                    const int attribute = static_cast<unsigned char>(code) < 128
                                              ? codes.attribute[static_cast<unsigned char>(code)]
                                              : -1;
                    if (attribute < 0) {
                        fail(row_where,
                             cell_name + ": \"" + std::string(1, code) + "\" is not a colour code");
                    }
                    // A blank with a real colour code also ends up here and keeps its attribute,
                    // so a coloured background shows behind it.
                    cells.push_back(SourceCell{character, static_cast<std::uint8_t>(attribute), false});
                }
                // Added even when the row is empty, so row R is always found at index R - 1.
                source.row_cells.push_back(std::move(cells));
            }
            continue;
        } else {
            fail(where, "\"" + std::string(keyword) + "\" is not a line of a screen source");
        }
    }

    if (source.image_name.empty()) fail(file_name, "the screen has no \"screen NAME\" line");
    if (source.rows == 0) fail(file_name, "the screen has no \"rows N\" line");
    if (!have_glyphs || !have_colours) fail(file_name, "the screen needs a glyph layer and a colour layer");
    // Has to wait until the end, because number lines may stand before the layers. Replacing a
    // number later indexes cells up to last_column without testing the row's length.
    for (const NumberSlot& slot : source.numbers) {
        if (source.row_cells[static_cast<std::size_t>(slot.row - 1)].size() <
            static_cast<std::size_t>(slot.last_column)) {
            fail(file_name, "row " + std::to_string(slot.row) + " must be written up to column " +
                                std::to_string(slot.last_column) + " to hold its number");
        }
    }
    return source;
}

std::vector<SourceCell> screen_cells(const ScreenSource& source)
{
    // Starts with the whole screen blank, so rows that are short or empty need no filling
    // afterwards.
    std::vector<SourceCell> cells(static_cast<std::size_t>(source.rows * screen_columns),
                                  SourceCell{' ', mode_set_blank_attribute, false});
    for (std::size_t row = 0; row < source.row_cells.size(); ++row) {
        const SourceRow& written = source.row_cells[row];
        for (std::size_t column = 0; column < written.size(); ++column) {
            // Row 2, column 3 lands at 1 * 80 + 2 = 82. The parser refuses rows wider than 80, so
            // no row spills into the next.
            cells[row * screen_columns + column] = written[column];
        }
    }
    return cells;
}
