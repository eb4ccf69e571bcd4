// The four screens as built into the program: each stream gives back its source cell for cell,
// keeps to the rules every stream follows, and draws the texts, frames and fields where the
// screens have them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "application/form_fields.h"
#include "screen_crunch/crunch.h"
#include "screen_set_support.h"

namespace {

// Checks the four built-in screens in two ways: against the sources they were made from, and
// against a separate table of texts and colours. The parameterised tests run on every screen and
// compare cells, opening codes and the area written. The later tests draw one screen, copy its
// cells into a DrawnScreen, and let rules, fields, numbers and logo areas mark the cells they
// account for; whatever is left unmarked must be blank, so that check has to come last. Drawing
// goes through the shared pc_cell_memory, which each draw resets first. The number tests encode
// the upload source again with other phone numbers.
enum class Screen { intro, form, upload, credits };

struct BuiltScreen {
    Screen screen;
    // Serves both as the source's file name for load_screen_source and as the test's name, so it
    // has to suit both.
    const char* name;
    const ScreenImage* image;
    int rows;  // of the mode it is drawn in
};

// The order must be that of the Screen values, because built() uses the value as an index. A new
// screen needs its place in both lists.
const BuiltScreen built_screens[] = {
    {Screen::intro, "intro", &intro_screen, 25},
    {Screen::form, "form", &form_screen, 50},
    {Screen::upload, "upload", &upload_screen, 25},
    {Screen::credits, "credits", &credits_screen, 25},
};

const BuiltScreen& built(Screen screen)
{
    return built_screens[static_cast<int>(screen)];
}

// ---------------------------------------------------------------------------------------------
// Every stream.

class EveryScreen : public testing::TestWithParam<BuiltScreen> {};

// Compares the whole screen over a fresh mode set. Cells past a row's end are compared too:
// screen_cells fills them in, and the stream leaves them to the mode set, so both must agree on
// what an empty cell looks like.
TEST_P(EveryScreen, DecodesToTheCellsOfItsSource)
{
    const BuiltScreen& screen = GetParam();
    const ScreenSource source = load_screen_source(screen.name);
    draw_screen(*screen.image);
    const std::vector<SourceCell> expected = screen_cells(source);
    for (std::size_t cell = 0; cell < expected.size(); ++cell) {
        // Positions are reported from 1, as in the rule table: cell 80 is column 1 of row 2.
        const std::size_t row = cell / 80 + 1;
        const std::size_t column = cell % 80 + 1;
        EXPECT_EQ(pc_cell_memory[cell * 2], expected[cell].character)
            << "column " << column << ", row " << row;
        const std::uint8_t attribute = pc_cell_memory[cell * 2 + 1];
        if (expected[cell].any_foreground) {
            // For a blank that takes any foreground the encoder may leave any colour in force, so
            // only a black background without blink is required.
            EXPECT_EQ(attribute & 0xF0, 0) << "column " << column << ", row " << row;
        } else {
            EXPECT_EQ(attribute, expected[cell].attribute) << "column " << column << ", row " << row;
        }
    }
}

// Over a marked cell memory: every cell a row of the source holds is written as the source has it,
// and every cell past a row's end is left as the mode set made it.
TEST_P(EveryScreen, WritesExactlyTheCellsItsSourceHolds)
{
    const BuiltScreen& screen = GetParam();
    const ScreenSource source = load_screen_source(screen.name);
    const std::vector<std::uint8_t> cells = marked_decode(screen.image->bytes, screen.image->length);
    for (std::size_t row = 0; row < static_cast<std::size_t>(screen.rows); ++row) {
        // A row the source does not have counts as holding no cells, so all 80 columns of it must
        // stay marked.
        const std::size_t held = row < source.row_cells.size() ? source.row_cells[row].size() : 0;
        for (std::size_t column = 0; column < 80; ++column) {
            const std::size_t at = (row * 80 + column) * 2;
            const std::string where =
                "column " + std::to_string(column + 1) + ", row " + std::to_string(row + 1);
            if (column >= held) {
                // The character alone would not prove the cell untouched, because the mark 0xEE is
                // also the epsilon that some of the screens draw.
                EXPECT_EQ(cells[at], screen_untouched) << where;
                EXPECT_EQ(cells[at + 1], screen_untouched) << where;
                continue;
            }
            const SourceCell& expected = source.row_cells[row][column];
            EXPECT_EQ(cells[at], expected.character) << where;
            if (expected.any_foreground) {
                EXPECT_EQ(cells[at + 1] & 0xF0, 0) << where;
            } else {
                EXPECT_EQ(cells[at + 1], expected.attribute) << where;
            }
        }
    }
}

TEST_P(EveryScreen, SetsWhiteAndABackgroundBeforeItsFirstCell)
{
    const ScreenImage& image = *GetParam().image;
    // Stops the test here if it fails, since the next lines read the first two bytes.
    ASSERT_GE(image.length, 2);
    EXPECT_EQ(image.bytes[0], 15);
    // Codes 16 to 23 choose backgrounds 0 to 7. With both colours set by the stream itself, the
    // first cell does not depend on the decoder's starting attribute.
    EXPECT_GE(image.bytes[1], 16);
    EXPECT_LE(image.bytes[1], 23);
}

TEST_P(EveryScreen, UsesNoBlinkAndNoCodes27To31)
{
    // Two passes are made: the first walks the codes of the stream, the second looks at the
    // attributes that come out of it.
    const ScreenImage& image = *GetParam().image;
    for (std::size_t at = 0; at < image.length; ++at) {
        const std::uint8_t code = image.bytes[at];
        EXPECT_FALSE(code >= 27 && code <= 31) << "code " << int{code} << " at " << at;
        // Steps over the count after 25, and over the count and the character after 26. Those
        // bytes may lie between 27 and 31 without being codes, as the count of a run of 28 cells
        // does.
        if (code == 25) at += 1;
        if (code == 26) at += 2;
    }
    const std::vector<std::uint8_t> cells = marked_decode(image.bytes, image.length);
    for (std::size_t cell = 0; cell < cells.size() / 2; ++cell) {
        // Unwritten cells have to be skipped because the mark 0xEE itself has bit 7 set. Both
        // bytes must match, so a drawn epsilon with an ordinary attribute is still checked.
        if (cells[cell * 2] == screen_untouched && cells[cell * 2 + 1] == screen_untouched) continue;
        EXPECT_EQ(cells[cell * 2 + 1] & 0x80, 0) << "cell " << cell;
    }
}

TEST_P(EveryScreen, WritesNothingBelowItsRows)
{
    const BuiltScreen& screen = GetParam();
    const std::vector<std::uint8_t> cells = marked_decode(screen.image->bytes, screen.image->length);
    // The credits draw nothing below row 6 although their stream goes on with line codes; the
    // other screens may use every row of their mode.
    const int last_row = screen.screen == Screen::credits ? 6 : screen.rows;
    // Rows count from 1 and offsets from 0, so last_row * 160 is the first byte of the row after
    // it: 6 * 160 = 960 starts row 7. The first byte found changed ends the test, which avoids
    // thousands of repeated failures.
    for (std::size_t at = static_cast<std::size_t>(last_row) * 160; at < cells.size(); ++at) {
        ASSERT_EQ(cells[at], screen_untouched) << "cell " << at / 2 << " (row " << at / 160 + 1 << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenSet, EveryScreen, testing::ValuesIn(built_screens),
                         [](const testing::TestParamInfo<BuiltScreen>& param_info) {
                             return std::string(param_info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Geometry: the texts, frames and their colours, as a table of rules.

// A rule: text in row first_row..last_row from column (and, if also_column is not 0, the same
// text again from also_column), with one colour code a character:
//   0-9 A-F  that foreground on black       w  white on light grey
//   .        a blank: a space on black       g  light grey or white
//   f        light grey, dark grey or white (a fleck of a frame)
struct TextRule {
    Screen screen;
    // Rows and columns count from 1, and last_row is included. A rule for rows 8 to 9 in columns 9
    // and 70 therefore checks its text four times.
    int first_row;
    int last_row;
    int column;
    int also_column;
    // Written in UTF-8 here and converted to code page 437 before it is compared, one byte a cell.
    const char* text;
    // Must be as long as the converted text, not as its UTF-8 bytes: "▌▌" is six bytes here but
    // takes two codes. expect_text refuses a rule whose lengths differ.
    const char* colours;
};

// clang-format off
const TextRule text_rules[] = {
    // The intro: side bars stepping from white at the edge to black; the texts under the logo.
    {Screen::intro, 1, 25, 1, 0, "▌▌", "w8"},
    {Screen::intro, 1, 25, 79, 0, "▐▐", "8w"},
    {Screen::intro, 16, 16, 13, 0, "Pr o  d   u    c     t      i       o        n         s",
                                   "99.9..9...9....9.....9......9.......9........9.........9"},
    {Screen::intro, 19, 19, 21, 0, "ZyKE Productions Membership Application",
                                   "F788.88888888888.8888888888.8888888887F"},
    {Screen::intro, 22, 22, 20, 0, "This is an application program for you to",
                                   "F788.F7.F7.F7888888888.F788888.F78.F78.F7"},
    {Screen::intro, 23, 23, 23, 0, "become a member of ZyKε Productions",
                                   "F78888.F.F78888.F7.F788.F7888888888"},
    {Screen::intro, 25, 25, 24, 0, "-=≡> Kick·Any·Key·To·Proceed <≡=-",
                                   "87FF.87FFF87FF87FF87F87FFFFF.FF78"},

    // The form: a single-line frame round the whole screen.
    {Screen::form, 1, 1, 1, 0, "┌──────────────────────────────────────────────────────────────────────────────┐",
                               "F787887888888888888888888888888888888888888888888888888888888888888888888788787F"},
    {Screen::form, 50, 50, 1, 0, "└──────────────────────────────────────────────────────────────────────────────┘",
                                 "F787887888888888888888888888888888888888888888888888888888888888888888888788787F"},
    {Screen::form, 2, 2, 1, 80, "│", "7"},
    {Screen::form, 3, 3, 1, 80, "│", "8"},
    {Screen::form, 4, 4, 1, 80, "│", "7"},
    {Screen::form, 5, 6, 1, 80, "│", "8"},
    {Screen::form, 7, 7, 1, 80, "│", "7"},
    {Screen::form, 8, 43, 1, 80, "│", "8"},
    {Screen::form, 44, 44, 1, 80, "│", "7"},
    {Screen::form, 45, 46, 1, 80, "│", "8"},
    {Screen::form, 47, 47, 1, 80, "│", "7"},
    {Screen::form, 48, 48, 1, 80, "│", "8"},
    {Screen::form, 49, 49, 1, 80, "│", "7"},
    // The rule under the fields: dark grey ends, white in columns 34-46.
    {Screen::form, 28, 28, 4, 0, "─ ──────────────────────────────────────────────────────────────────────",
                                 "8.ffffffffffffffffffffffffffffFFFFFFFFFFFFFfffffffffffffffffffffffffffff"},
    {Screen::form, 28, 28, 76, 0, " ─", ".8"},
    {Screen::form, 28, 28, 6, 0, "─", "8"},
    {Screen::form, 28, 28, 75, 0, "─", "8"},
    {Screen::form, 47, 47, 15, 0, "P    r    o    d    u    c    t    i    o    n    s",
                                  "F....F....7....F....7....F....F....7....7....F....F"},
    {Screen::form, 49, 49, 33, 0, "K o B a L T i N", "8.5.8.5.8.8.5.8"},

    // The upload screen: the title box, whose top border is off the screen.
    {Screen::upload, 1, 1, 19, 0, "│  ZyKε Productions Application Program  │",
                                  "8..F788.88888888888.88888888888.888887F..8"},
    {Screen::upload, 2, 2, 19, 0, "└────────────────────────────────────────┘",
                                  "88ffffffffffffffffffffffffffffffffffffff88"},
    // The panel's frame.
    {Screen::upload, 3, 3, 7, 0, "┌─┐──┐", "FFFFFF"},
    {Screen::upload, 3, 3, 67, 0, "┌──┌─┐", "FFFFFF"},
    {Screen::upload, 4, 4, 7, 0, "└─┼─────═──═─════════════════════════════════════════─═──═─────┼─┘",
                                 "FFFFFFFFFFFFFFggggggg888888888888888888888888gggggggFFFFFFFFFFFFFF"},
    {Screen::upload, 5, 5, 7, 70, "│ │", "F.F"},
    {Screen::upload, 6, 6, 7, 0, "└─│─ ─  ─", "FFFF.F..F"},
    {Screen::upload, 6, 6, 64, 0, "─  ─ ─│─┘", "F..F.FFFF"},
    {Screen::upload, 7, 7, 9, 70, "│", "F"},
    {Screen::upload, 8, 9, 9, 70, "│", "7"},
    {Screen::upload, 10, 11, 9, 70, "│", "8"},
    {Screen::upload, 12, 12, 9, 0, ":", "8"},
    {Screen::upload, 12, 12, 70, 0, "∙", "8"},
    {Screen::upload, 13, 13, 9, 0, "∙", "8"},
    {Screen::upload, 13, 13, 70, 0, ":", "8"},
    {Screen::upload, 14, 15, 9, 70, "│", "8"},
    {Screen::upload, 16, 17, 9, 70, "│", "7"},
    {Screen::upload, 18, 18, 9, 70, "│", "F"},
    {Screen::upload, 19, 19, 7, 0, "┌─│─ ─  ─", "FFFF.F..F"},
    {Screen::upload, 19, 19, 64, 0, "─  ─ ─│─┐", "F..F.FFFF"},
    {Screen::upload, 20, 20, 7, 70, "│ │", "F.F"},
    {Screen::upload, 21, 21, 7, 0, "┌─┼─────═─══─════════════════════════════════════════─══─═─────┼─┐",
                                   "FFFFFFFFFFFFFFggggggg888888888888888888888888gggggggFFFFFFFFFFFFFF"},
    {Screen::upload, 22, 22, 7, 0, "└─┘──┘", "FFFFFF"},
    {Screen::upload, 22, 22, 67, 0, "└──└─┘", "FFFFFF"},
    // Its texts, centred between the inner lines (columns 10-69).
    {Screen::upload, 5, 5, 29, 0, "That Was The Hard Part", "87FF.87F.87F.87FF.87FF"},
    {Screen::upload, 6, 6, 27, 0, "Now Comes The Harder Part!", "87F.87FFF.87F.87FFFF.87FF7"},
    {Screen::upload, 8, 8, 26, 0, "The File Which Has Just Been", "87F.87FF.87FFF.87F.87FF.87FF"},
    {Screen::upload, 9, 9, 23, 0, "Created Needs To Be Put Somewhere,", "87FFFFF.87FFF.87.87.87F.87FFFFFFF7"},
    {Screen::upload, 10, 10, 23, 0, "And The Best Place Just Happens To", "87F.87F.87FF.87FFF.87FF.87FFFFF.87"},
    {Screen::upload, 11, 11, 24, 0, "Be On Silent Quarters, So Get On", "87.87.857DDD.857DDDDD7.87.87F.87"},
    {Screen::upload, 12, 12, 24, 0, "Yer Modem And Inject It Into The", "87F.87FFF.87F.87FFFF.87.87FF.87F"},
    {Screen::upload, 13, 13, 20, 0, "System.  The Number For This Funky Board",
                                    "87FFFF7..87F.87FFFF.87F.87FF.87FFF.87FFF"},
    {Screen::upload, 17, 17, 18, 0, "If This File Manages To Migrate To A Country",
                                    "87.87FF.87FF.87FFFFF.87.87FFFFF.87.8.87FFFFF"},
    {Screen::upload, 20, 20, 20, 0, "So what are you waiting for get kicking!",
                                    "87.FFFF.FFF.FFF.FFFFFFF.FFF.FFF.FFFFFF78"},
    // The credits box, open at the bottom.
    {Screen::upload, 23, 23, 29, 0, "┌─────────────────────┐", "FfffffffffffffffffffffF"},
    {Screen::upload, 24, 24, 29, 0, "│   Code ■ KoBaLTiN   │", "7...8888.4.84848848...7"},
    {Screen::upload, 25, 25, 29, 0, "│   ANSi ■ KoBaLTiN   │", "8...8884.4.84848848...8"},

    // The credits: two boxes in columns 21-56, blanks before them.
    {Screen::credits, 1, 1, 1, 0, "                    │  A   K o B a L T i N   Creation  │",
                                  "....................F..8...8.7.8.7.8.8.7.8...88888888..F"},
    {Screen::credits, 2, 2, 1, 0, "                    └──────────────────────────────────┘",
                                  "....................FffffffffffffffffffffffffffffffffffF"},
    {Screen::credits, 4, 4, 1, 0, "                    ┌──────────────────────────────────┐",
                                  "....................FffffffffffffffffffffffffffffffffffF"},
    {Screen::credits, 5, 5, 1, 0, "                    │  Z·y·K·ε   P·r·o·d·u·c·t·i·o·n·s │",
                                  "....................F..8787878...878787878787878787878.F"},
    {Screen::credits, 6, 6, 1, 0, "                    └──────────────────────────────────┘",
                                  "....................FffffffffffffffffffffffffffffffffffF"},
};
// clang-format on

bool colour_fits(char code, std::uint8_t character, std::uint8_t attribute)
{
    // The named codes must be handled before the digits and letters. A dot would otherwise become
    // '.' - '0' = -2, which no attribute equals. This is also the only code that looks at the
    // character.
    if (code == '.') return character == ' ' && (attribute & 0xF0) == 0;
    if (code == 'w') return attribute == 0x7F;
    if (code == 'g') return attribute == 0x07 || attribute == 0x0F;
    if (code == 'f') return attribute == 0x07 || attribute == 0x08 || attribute == 0x0F;
    // Digits give 0 to 9 and capitals 10 to 15, so 'D' is 68 - 65 + 10 = 13. Comparing the whole
    // attribute also demands a black background and no blink.
    const int foreground = code <= '9' ? code - '0' : code - 'A' + 10;
    return attribute == foreground;
}

// The cells of a screen as drawn, and which of them a rule has accounted for.
struct DrawnScreen {
    std::vector<std::uint8_t> cells;  // from a mode set, so unwritten cells are blanks
    // Sized for the 50-row mode, so the same indexes work for the 25-row screens, which use only
    // the first half.
    std::vector<bool> covered = std::vector<bool>(80 * 50, false);
    // Takes a column from 1 to 80 and a row from 1 to 50 and does not check them. Column 12 of row
    // 18 is cell 17 * 80 + 11 = 1371, whose character is byte 2742 and whose attribute is byte
    // 2743.
    std::uint8_t character(int column, int row) const
    {
        return cells[static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2];
    }
    std::uint8_t attribute(int column, int row) const
    {
        return cells[static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2 + 1];
    }
    // Marking a cell twice does no harm, so rules may overlap.
    void cover(int column, int row)
    {
        covered[static_cast<std::size_t>((row - 1) * 80 + column - 1)] = true;
    }
    bool is_covered(int column, int row) const
    {
        return covered[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
    }
};

DrawnScreen drawn(Screen screen)
{
    draw_screen(*built(screen).image);
    DrawnScreen result;
    // A copy is taken because pc_cell_memory is shared and the next draw overwrites it. All 50
    // rows are copied whatever the screen's mode, to match the size of covered.
    result.cells.assign(pc_cell_memory, pc_cell_memory + 80 * 50 * 2);
    return result;
}

// Checks text (code page 437) with one colour code a character at column, row.
void expect_text(DrawnScreen& screen, int column, int row, const std::string& text,
                 const std::string& colours, const std::string& what)
{
    // Guards the indexing of colours below. A failure leaves only this function; the caller goes
    // on, and the text's cells stay uncovered.
    ASSERT_EQ(text.size(), colours.size()) << what;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const int x = column + static_cast<int>(k);
        // A plain char may be signed, so a box character such as 0xC4 would compare as a negative
        // number without the cast.
        const auto expected = static_cast<std::uint8_t>(text[k]);
        EXPECT_EQ(screen.character(x, row), expected) << what << ": column " << x << ", row " << row;
        EXPECT_TRUE(colour_fits(colours[k], screen.character(x, row), screen.attribute(x, row)))
            << what << ": column " << x << ", row " << row << " has attribute "
            << int{screen.attribute(x, row)} << ", not " << colours[k];
        // Marked even when the cell was wrong, so that one mistake is not reported again by
        // expect_blank_elsewhere.
        screen.cover(x, row);
    }
}

void apply_rules(DrawnScreen& screen, Screen which)
{
    for (const TextRule& rule : text_rules) {
        // The table holds the rules of all screens together, and only those of the screen drawn
        // are applied.
        if (rule.screen != which) continue;
        const std::string text = utf8_to_cp437(rule.text, rule.text);
        // Where rules overlap, each of them must hold. In row 28 of the form the long rule allows
        // three greys and whites in column 6, and a rule of one character then narrows that cell
        // to dark grey.
        for (int row = rule.first_row; row <= rule.last_row; ++row) {
            expect_text(screen, rule.column, row, text, rule.colours, rule.text);
            if (rule.also_column != 0)
                expect_text(screen, rule.also_column, row, text, rule.colours, rule.text);
        }
    }
}

// Every cell of the area that no rule accounted for is a blank.
void expect_blank_elsewhere(const DrawnScreen& screen, int first_row, int last_row, int first_column,
                            int last_column)
{
    for (int row = first_row; row <= last_row; ++row) {
        for (int column = first_column; column <= last_column; ++column) {
            // Depends on the calls made before it: the rules, fields and sort_logo must already
            // have marked their cells, or their drawing would count as stray here. Covered cells
            // were judged there and are passed over.
            if (screen.is_covered(column, row)) continue;
            EXPECT_EQ(screen.character(column, row), ' ') << "column " << column << ", row " << row;
            // Any foreground will do, since it cannot be seen under a space.
            EXPECT_EQ(screen.attribute(column, row) & 0xF0, 0) << "column " << column << ", row " << row;
        }
    }
}

std::uint8_t cp437(const char* utf8)
{
    // Meant for a single glyph: only the first byte of the conversion is kept, so "█" gives 0xDB.
    // The string must not be empty.
    return static_cast<std::uint8_t>(utf8_to_cp437(utf8, utf8)[0]);
}

// Counts the logo's cells of each kind and finds any that is not one of them.
struct LogoCells {
    int plain = 0;     // the letters: white on black
    int textured = 0;  // shades and blocks on cyan or light grey
    int grey_top = 0;  // light grey upper half blocks
    // One line of text for each cell that allowed turned down, with its place, character and
    // attribute, ready to be printed by the test.
    std::vector<std::string> strays;
};

// The caller's allowed function decides which cells belong to its logo. It receives the counts by
// reference, raises the one that fits and returns true, or returns false to have the cell listed
// as a stray.
template <typename Allowed>
LogoCells sort_logo(DrawnScreen& screen, int first_row, int last_row, int first_column, int last_column,
                    Allowed allowed)
{
    LogoCells counts;
    for (int row = first_row; row <= last_row; ++row) {
        for (int column = first_column; column <= last_column; ++column) {
            const std::uint8_t c = screen.character(column, row);
            const std::uint8_t a = screen.attribute(column, row);
            // Every cell of the area is covered, blanks and strays included, so
            // expect_blank_elsewhere then judges only what lies outside it.
            screen.cover(column, row);
            // Spaces on black are background and are not counted. A space on another background
            // goes on to allowed, because it can be part of the logo's texture.
            if (c == ' ' && (a & 0xF0) == 0) continue;
            if (!allowed(c, a, counts)) {
                counts.strays.push_back("column " + std::to_string(column) + ", row " + std::to_string(row) +
                                        ": " + std::to_string(c) + " in " + std::to_string(a));
            }
        }
    }
    return counts;
}

TEST(ScreenSet, IntroDrawsItsBarsTextsAndLogo)
{
    DrawnScreen screen = drawn(Screen::intro);
    apply_rules(screen, Screen::intro);

    const std::uint8_t full = cp437("█"), upper = cp437("▀"), lower = cp437("▄"), left = cp437("▌"),
                       right = cp437("▐"), shades[] = {cp437("░"), cp437("▒"), cp437("▓")};
    // The area lies between the side bars and above the texts, so it takes in no cell that a rule
    // checks.
    const LogoCells logo = sort_logo(screen, 4, 14, 8, 72, [&](std::uint8_t c, std::uint8_t a, LogoCells& n) {
        const bool block = c == full || c == upper || c == lower || c == left || c == right;
        const bool shade = c == shades[0] || c == shades[1] || c == shades[2];
        // The comma raises the count and then returns true, which keeps each kind of cell on one
        // line.
        if (a == 0x0F && block) return ++n.plain, true;
        // Here 0x7F is white on light grey. An upper half block in these colours is not accepted
        // and would be listed as a stray.
        if (a == 0x7F && (shade || c == lower || c == full)) return ++n.textured, true;
        if (a == 0x07 && c == upper) return ++n.grey_top, true;
        return false;
    });
    // The message is only built when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(logo.strays.empty()) << logo.strays.front();
    EXPECT_EQ(logo.textured, 29);
    EXPECT_EQ(logo.grey_top, 2);
    // Eleven rows high, from column 8 to column 72.
    for (const int row : {4, 14}) {
        // The area check and the blank check only show that nothing lies outside these bounds.
        // Finding a drawn cell in both outer rows, and below in both outer columns, shows that the
        // logo really reaches them.
        bool drawn_in_row = false;
        for (int column = 8; column <= 72; ++column) drawn_in_row |= screen.character(column, row) != ' ';
        EXPECT_TRUE(drawn_in_row) << "row " << row;
    }
    for (const int column : {8, 72}) {
        bool drawn_in_column = false;
        for (int row = 4; row <= 14; ++row) drawn_in_column |= screen.character(column, row) != ' ';
        EXPECT_TRUE(drawn_in_column) << "column " << column;
    }
    // Has to follow the rules and sort_logo, which mark what may be drawn.
    expect_blank_elsewhere(screen, 1, 25, 1, 80);
}

TEST(ScreenSet, FormDrawsItsFrameFieldsAndLogo)
{
    DrawnScreen screen = drawn(Screen::form);
    apply_rules(screen, Screen::form);

    // The fields where the form's input puts the answers.
    const auto label_colour = [](int column) {
        // The colour depends on the column of the screen and not on the letter's place in its
        // label, so labels of different lengths shade alike: dark grey up to 26, light grey up to
        // 28, white up to 32, then two blues.
        return column <= 26 ? '8' : column <= 28 ? '7' : column <= 32 ? 'F' : column == 33 ? '9' : '1';
    };
    for (const FieldSpec& field : form_fields) {
        const std::string label = field.label;
        // Labels end in a common column. One of 8 characters starts 7 columns before
        // field_label_last_column.
        const int label_start = field_label_last_column + 1 - static_cast<int>(label.size());
        std::string colours;
        for (std::size_t k = 0; k < label.size(); ++k) {
            colours += label[k] == ' ' ? '.' : label_colour(label_start + static_cast<int>(k));
        }
        expect_text(screen, label_start, field.row, label, colours, "label " + label);
        // Both ends are included, hence the + 1: a field whose clamp column equals its first
        // column has one dot.
        const std::size_t dots = static_cast<std::size_t>(field.clamp_column - field_first_column + 1);
        // The dots are written as 0xFA, the middle dot of code page 437, because expect_text takes
        // text that is already converted.
        const std::string box = "[" + std::string(dots, '\xFA') + "]";
        expect_text(screen, field_bracket_column, field.row, box, std::string(box.size(), 'F'),
                    "field of row " + std::to_string(field.row));
        // Ties two layout constants together: the first typed character has to fall on the first
        // dot, just right of the bracket.
        EXPECT_EQ(field_bracket_column + 1, field_first_column);
    }

    const std::uint8_t full = cp437("█"), upper = cp437("▀"), left = cp437("▌"), right = cp437("▐"),
                       shades[] = {cp437("░"), cp437("▒"), cp437("▓")};
    const LogoCells logo =
        sort_logo(screen, 31, 45, 6, 75, [&](std::uint8_t c, std::uint8_t a, LogoCells& n) {
            const bool shade = c == shades[0] || c == shades[1] || c == shades[2];
            // Unlike the intro's logo, this one has no lower half blocks, so one found here is a
            // stray.
            if (a == 0x0F && (c == full || c == upper || c == left || c == right)) return ++n.plain, true;
            if (a == 0x07 && c == upper) return ++n.grey_top, true;
            if ((a == 0x37 || a == 0x7F) && (shade || c == full)) return ++n.textured, true;
            if (a == 0x3F && shade) return ++n.textured, true;
            // The mask 0x70 picks the background without the blink bit, and 0x30 and 0x70 are cyan
            // and light grey. Spaces on black do not get here, since sort_logo passes them over.
            if (c == ' ' && ((a & 0x70) == 0x30 || (a & 0x70) == 0x70)) return ++n.textured, true;
            return false;
        });
    EXPECT_TRUE(logo.strays.empty()) << logo.strays.front();
    EXPECT_GT(logo.plain, 0);
    EXPECT_GT(logo.textured, 0);
    EXPECT_EQ(logo.grey_top, 1);

    // Leaves out the outermost rows and columns, which belong to the frame and are fully covered
    // by its rules.
    expect_blank_elsewhere(screen, 2, 49, 2, 79);
}

// The colours of a number as the upload screen draws it, told afresh from the screen's rules.
std::string national_colours(const std::string& number)
{
    // The tests on the ends come before the one on the dot, so the outer two characters on each
    // side are shaded whatever they are. "029··2018··0000" gives 87F88FFFF88FF78.
    std::string colours;
    for (std::size_t k = 0; k < number.size(); ++k) {
        const std::size_t from_end = number.size() - 1 - k;
        const char c = number[k];
        colours += c == ' '                               ? '.'
                   : k == 0 || from_end == 0              ? '8'
                   : k == 1 || from_end == 1              ? '7'
                   : static_cast<std::uint8_t>(c) == 0xFA ? '8'
                                                          : 'F';
    }
    return colours;
}

std::string word_colours(const std::string& text)
{
    std::string colours;
    // Counts the characters since the last space, plus or minus sign, with the sign itself as the
    // first of its group. "+353-1-4960000" gives 87FF8787FFFFFF, and "Great" gives 87FFF.
    std::size_t in_word = 0;
    for (const char c : text) {
        if (c == ' ') {
            colours += '.';
            in_word = 0;
            continue;
        }
        if (c == '+' || c == '-') in_word = 0;
        colours += in_word == 0 ? '8' : in_word == 1 ? '7' : 'F';
        ++in_word;
    }
    return colours;
}

// 42 characters with its closing space, which parts the text from the number. With the longest
// number of 16 that makes 58 of the 60 inner columns.
const char outside_text[] = "Outside Great Britain The Phone Number Is ";

// Rows 15 and 18 hold the numbers centred between the inner lines, columns 10-69.
void expect_numbers(DrawnScreen& screen, const std::string& national, const std::string& international)
{
    // The division rounds down, so an odd column left over falls to the right: a number of 15
    // characters starts at 10 + 45 / 2 = 32.
    const int national_start = 10 + (60 - static_cast<int>(national.size())) / 2;
    expect_text(screen, national_start, 15, national, national_colours(national), "row 15");
    // Text and number are centred as one line, so a longer number also moves the text to the left.
    const std::string line = outside_text + international;
    const int line_start = 10 + (60 - static_cast<int>(line.size())) / 2;
    // The two parts can be coloured apart because the text ends in a space, after which
    // word_colours would start afresh anyway.
    expect_text(screen, line_start, 18, line, word_colours(outside_text) + word_colours(international),
                "row 18");
}

TEST(ScreenSet, UploadDrawsItsBoxesTextsAndNumbers)
{
    DrawnScreen screen = drawn(Screen::upload);
    apply_rules(screen, Screen::upload);
    expect_numbers(screen, board_phone_national, board_phone_international);
    // The title box's border is mostly white in columns 36-45.
    int white = 0;
    // The rule for this border accepts three colours in every cell, so the bright middle needs a
    // count of its own: at least 8 of these 10 cells must be white.
    for (int column = 36; column <= 45; ++column) white += screen.attribute(column, 2) == 0x0F ? 1 : 0;
    EXPECT_GE(white, 8);

    // Each row is written up to its last drawn column, and no further.
    const std::vector<std::uint8_t> marked = marked_decode(upload_screen.bytes, upload_screen.length);
    const auto last_drawn = [](int row) {
        // The steps follow the boxes: the title box ends in column 60, the panel's corners in 72,
        // its sides in 70 and the credits box in 51.
        return row <= 2 ? 60 : row <= 6 ? 72 : row <= 18 ? 70 : row <= 22 ? 72 : 51;
    };
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // The attribute is the byte to look at, since a written character may equal the mark
            // while no screen sets an attribute with the blink bit.
            const bool written =
                marked[static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2 + 1] != screen_untouched;
            EXPECT_EQ(written, column <= last_drawn(row)) << "column " << column << ", row " << row;
        }
        // Stops at the last drawn column, because the loop above has already shown that the cells
        // after it were not written.
        expect_blank_elsewhere(screen, row, row, 1, last_drawn(row));
    }
}

TEST(ScreenSet, CreditsDrawTwoBoxesAndNothingElse)
{
    DrawnScreen screen = drawn(Screen::credits);
    apply_rules(screen, Screen::credits);
    // The borders darken towards the middle.
    for (const int row : {2, 4, 6}) {
        int dark = 0;
        // Of the 18 columns looked at, more than 9 must be dark grey, that is more than half. The
        // rules alone would also accept a border in white throughout.
        for (int column = 30; column <= 47; ++column) dark += screen.attribute(column, row) == 0x08 ? 1 : 0;
        EXPECT_GT(dark, 9) << "row " << row;
    }

    const std::vector<std::uint8_t> marked = marked_decode(credits_screen.bytes, credits_screen.length);
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const bool written =
                marked[static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2 + 1] != screen_untouched;
            // Starts at column 1 and not at the boxes' left edge in column 21, because the 20
            // blanks before them are part of the source rows and are written too. Row 3, between
            // the boxes, is empty.
            const bool in_boxes = row <= 6 && row != 3 && column <= 56;
            EXPECT_EQ(written, in_boxes) << "column " << column << ", row " << row;
        }
    }
    // Row 6's line code and nine more for the empty rows below it close the stream.
    std::size_t line_codes = 0;
    // Walks back from the last byte. The length is tested first, so a stream made of line codes
    // alone would not be read before its start.
    while (line_codes < credits_screen.length &&
           credits_screen.bytes[credits_screen.length - 1 - line_codes] == crunched_next_line) {
        ++line_codes;
    }
    EXPECT_EQ(line_codes, 10u);
}

// ---------------------------------------------------------------------------------------------
// Other numbers: the upload screen made with a second pair centres its rows anew.

TEST(ScreenSetNumbers, AnotherPairIsCentredInPlace)
{
    // The numbers are handed over in code page 437, as the checks below compare them byte for byte
    // with the cells.
    const std::string national = utf8_to_cp437("029··2018··0000", "national");
    const std::string international = utf8_to_cp437("+353-1-4960000", "international");
    const ScreenSource source = load_screen_source("upload", national, international);
    const std::vector<std::uint8_t> stream = crunch_rows(source.row_cells);
    // The image points at the bytes of stream, which must therefore stay alive and unchanged until
    // the drawing is done.
    const ScreenImage image{stream.data(), static_cast<std::uint16_t>(stream.size())};
    draw_screen(image);
    DrawnScreen screen;
    screen.cells.assign(pc_cell_memory, pc_cell_memory + 80 * 50 * 2);
    expect_numbers(screen, national, international);
    // Fixed positions worked out by hand, so that the centring is not judged by the same formula
    // alone. The line of row 18 has 42 + 14 = 56 characters and starts at 10 + 4 / 2 = 12.
    EXPECT_EQ(screen.character(32, 15), '0');
    EXPECT_EQ(screen.character(12, 18), 'O');

    // Every other row is the same as with the built numbers.
    draw_screen(upload_screen);
    // The first drawing is safe in screen.cells by now, so the memory can be drawn over and the
    // two compared, 160 bytes a row.
    for (int row = 1; row <= 25; ++row) {
        if (row == 15 || row == 18) continue;
        EXPECT_EQ(std::memcmp(screen.cells.data() + (row - 1) * 160, pc_cell_memory + (row - 1) * 160, 160),
                  0)
            << "row " << row;
    }
}

TEST(ScreenSetNumbers, NumbersThatCannotBeDrawnAreRefused)
{
    const struct {
        const char* national;
        const char* international;
        // The first message is cut in two after its dots because a hex escape takes in every hex
        // digit that follows, and the 96 would become part of it.
        const char* message;
    } cases[] = {
        {"01632··96O123", "+44-1632-960123",
         "national number \"01632\xFA\xFA"
         "96O123\" cannot be drawn: it may hold only digits"},
        {"01632··960123", "+44-1632-96012345",
         "international number \"+44-1632-96012345\" cannot be drawn: it is 17 characters long and its row "
         "has room for 16"},
        {"0123456789012345678901234567890123456789012345678901234567890", "+44", "its row has room for 58"},
        {"", "+44", "it is empty"},
    };
    for (const auto& c : cases) {
        try {
            // The converted strings are temporaries passed as string views; they last until the
            // call has ended, which is long enough.
            load_screen_source("upload", utf8_to_cp437(c.national, "national"),
                               utf8_to_cp437(c.international, "international"));
            // Notes the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.national << " / " << c.international << " accepted";
        } catch (const SourceError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // The longest that fit: 58 and 16 characters.
    EXPECT_NO_THROW(load_screen_source("upload", std::string(58, '1'), "+44-1632-9601234" + std::string()));
}

}  // namespace
