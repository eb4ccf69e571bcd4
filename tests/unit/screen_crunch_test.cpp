// The screen crunch tool's library: the source format and the encoder, on small sources written
// out here. Each stream is decoded again and must give back the cells of its source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_crunch/crunch.h"
#include "screen_crunch/screen_source.h"
#include "screens/crunched_decoder.h"

namespace {

// Turns small screen sources into crunched streams and checks them in both directions. The table
// cases go from text through parse_screen_source and crunch_rows, are compared byte for byte with
// a written stream, and are then decoded again; the run-length test builds its rows directly and
// skips the parser. Decoding starts from cells filled with one marker value, so cells the stream
// should leave alone can be told from written ones. The last tests stay with the parser: one reads
// a good source and its padded cells, the others expect a SourceError holding a given message.
constexpr std::uint8_t untouched = 0xEE;

// A source of the given rows from its two layers, one text a row.
std::string source_text(const std::vector<std::string>& glyphs, const std::vector<std::string>& colours)
{
    // The colour line gives the layers a code c for 15 on 3, so the case "cF" opens with 15, 19
    // (16 + 3) before its first character.
    std::string text =
        "screen test_screen\nrows " + std::to_string(glyphs.size()) + "\ncolour c = 15 on 3\nglyphs\n";
    for (const std::string& row : glyphs) text += row + "\n";
    text += "colours\n";
    // The colour layer decides where a row ends: glyphs "A  " over colours "F" make a row of one
    // cell, and the two trailing spaces do not reach the stream.
    for (const std::string& row : colours) text += row + "\n";
    return text;
}

// Decodes a stream into rows x 80 cells marked as untouched.
std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& stream, std::size_t rows)
{
    // Two bytes a cell, the character and then its attribute, make 160 bytes a row.
    std::vector<std::uint8_t> cells(rows * 160, untouched);
    decode_crunched_screen(stream.data(), cells, static_cast<std::uint16_t>(stream.size()));
    return cells;
}

// The decoded cells match the rows cell for cell: the character, and the attribute (for a blank
// of any foreground, a black background). Each row starts 80 cells below the one before; a row
// longer than 80 cells goes on into the rows below until a later row writes over it. Every
// other cell is left alone.
void expect_round_trip(const std::vector<SourceRow>& rows, const std::vector<std::uint8_t>& stream)
{
    std::size_t cell_count = 0;
    // The furthest cell reached by any row counts, not the end of the last one: a first row of 256
    // cells ends later than a second row of one cell, which ends at 81.
    for (std::size_t r = 0; r < rows.size(); ++r) cell_count = std::max(cell_count, r * 80 + rows[r].size());
    // Rounds up to whole rows and adds a spare one, so that writing too far shows as a changed
    // marker: 300 cells give 379 / 80 = 4 rows, plus 1.
    const std::size_t row_count = (cell_count + 79) / 80 + 1;
    std::vector<const SourceCell*> expected(row_count * 80, nullptr);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) expected[r * 80 + c] = &rows[r][c];
    }
    const std::vector<std::uint8_t> cells = decode(stream, row_count);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const std::uint8_t character = cells[k * 2];
        const std::uint8_t attribute = cells[k * 2 + 1];
        const SourceCell* cell = expected[k];
        if (cell == nullptr) {
            // Both bytes are compared because 0xEE is also a real character, the epsilon of code
            // page 437.
            EXPECT_TRUE(character == untouched && attribute == untouched) << "cell " << k << " was written";
        } else {
            EXPECT_EQ(character, cell->character) << "cell " << k;
            if (cell->any_foreground) {
                // The foreground under such a blank is whatever was in force, so only the upper
                // four bits can be checked.
                EXPECT_EQ(attribute & 0xF0, 0) << "cell " << k;
            } else {
                EXPECT_EQ(attribute, cell->attribute) << "cell " << k;
            }
        }
    }
}

// Both layers need the same number of rows, since source_text announces only the count of the
// glyph rows.
struct CrunchCase {
    const char* name;
    std::vector<std::string> glyphs;
    std::vector<std::string> colours;
    std::vector<std::uint8_t> stream;  // the exact stream expected
};

// Runs are taken only where they are shorter than the literal cells: 3 spaces, 4 characters.
const CrunchCase crunch_cases[] = {
    {"one character", {"A"}, {"F"}, {15, 16, 'A', 24}},
    {"two characters stay literal", {"AA"}, {"FF"}, {15, 16, 'A', 'A', 24}},
    {"three characters stay literal", {"AAA"}, {"FFF"}, {15, 16, 'A', 'A', 'A', 24}},
    {"four characters are a run", {"AAAA"}, {"FFFF"}, {15, 16, 26, 3, 'A', 24}},
    {"one space", {"A B"}, {"F.F"}, {15, 16, 'A', ' ', 'B', 24}},
    {"two spaces stay literal", {"A  B"}, {"F..F"}, {15, 16, 'A', ' ', ' ', 'B', 24}},
    {"three spaces are a run", {"A   B"}, {"F...F"}, {15, 16, 'A', 25, 2, 'B', 24}},
    {"a colour change splits a run", {"AAAAAAAA"}, {"FFFF9999"}, {15, 16, 26, 3, 'A', 9, 26, 3, 'A', 24}},
    {"a colour change inside three and three",
     {"AAAAAA"},
     {"777999"},
     {15, 16, 7, 'A', 'A', 'A', 9, 'A', 'A', 'A', 24}},
    {"blanks take the foreground in force", {"A    B"}, {"9....9"}, {15, 16, 9, 'A', 25, 3, 'B', 24}},
    {"spaces of a set colour are not blanks of any", {"A    "}, {"F7777"}, {15, 16, 'A', 7, 25, 3, 24}},
    {"the opening background is the first cell's", {"AB"}, {"cF"}, {15, 19, 'A', 16, 'B', 24}},
    {"a background and a foreground change at once", {"AB"}, {"8c"}, {15, 16, 8, 'A', 15, 19, 'B', 24}},
    {"the attribute carries over the line code",
     {"AB", "C"},
     {"99", "9"},
     {15, 16, 9, 'A', 'B', 24, 'C', 24}},
    {"empty rows are line codes alone", {"", "A", ""}, {"", "F", ""}, {15, 16, 24, 'A', 24, 24}},
    {"a character below 32 needs a character run", {"\u2665"}, {"F"}, {15, 16, 26, 0, 3, 24}},
    {"a blank left out at the row's end", {"A  "}, {"F"}, {15, 16, 'A', 24}},
};

class CrunchCases : public testing::TestWithParam<CrunchCase> {};

// The stream must equal the table's entry and must also decode to the source, so a wrong entry
// cannot hide. In "A   B", 15 and 16 set the opening colours, 25, 2 stands for three spaces (the
// count is stored less one) and 24 ends the row.
TEST_P(CrunchCases, GivesTheShortestStreamAndDecodesBack)
{
    const CrunchCase& c = GetParam();
    const ScreenSource source = parse_screen_source(source_text(c.glyphs, c.colours), "test.screen");
    const std::vector<std::uint8_t> stream = crunch_rows(source.row_cells);
    EXPECT_EQ(stream, c.stream);
    expect_round_trip(source.row_cells, stream);
}

INSTANTIATE_TEST_SUITE_P(ScreenCrunch, CrunchCases, testing::ValuesIn(crunch_cases),
                         [](const testing::TestParamInfo<CrunchCase>& param_info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and needs them unique. Spaces, apostrophes and capitals all
                             // become underscores, so two case names must differ in more than
                             // those.
                             std::string name;
                             for (const char c : std::string(param_info.param.name)) {
                                 name += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
                             }
                             return name;
                         });

SourceRow row_of(std::size_t count, std::uint8_t character, std::uint8_t attribute)
{
    // The cells have a set colour, so even spaces must come back with their exact attribute.
    return SourceRow(count, SourceCell{character, attribute, false});
}

// A run holds at most 256 cells; longer rows are split. Screen rows are 80 cells, so this is
// reached only by rows that spill into the next ones, which the encoder handles all the same.
TEST(ScreenCrunch, RunsOf256AndMoreAreSplit)
{
    // 300 cells split into 256 and 44, stored as the counts 255 and 43.
    const std::vector<SourceRow> characters{row_of(300, '#', 0x0F)};
    const std::vector<std::uint8_t> character_stream = crunch_rows(characters);
    EXPECT_EQ(character_stream, (std::vector<std::uint8_t>{15, 16, 26, 255, '#', 26, 43, '#', 24}));
    expect_round_trip(characters, character_stream);

    // The line code counts from the start of the current row, not from where the run stopped, so
    // the x lands in cell 80 and replaces one of the spaces.
    const std::vector<SourceRow> spaces{row_of(256, ' ', 0x0F), row_of(1, 'x', 0x0F)};
    const std::vector<std::uint8_t> space_stream = crunch_rows(spaces);
    EXPECT_EQ(space_stream, (std::vector<std::uint8_t>{15, 16, 25, 255, 24, 'x', 24}));
    expect_round_trip(spaces, space_stream);
}

// A full row of 80 cells in many colours and glyphs, every code of the encoder at work.
TEST(ScreenCrunch, FullRowOfMixedCellsDecodesBack)
{
    std::string glyphs;
    std::string colours;
    // Twenty glyphs, repeated four times to fill the row. The first stretch of spaces has one of
    // colour F followed by three that take any foreground, so both kinds meet in one stretch.
    const std::string pattern =
        "\u2588\u2588\u2588\u2588\u2593\u2592\u2591    Zy\u00b7\u00b7\u00b7  \u2580\u2580";
    const std::string pattern_colours = "FFF7c9CF...c8DFFF.wf";
    for (int k = 0; k < 4; ++k) {
        glyphs += pattern;
        colours += pattern_colours;
    }
    // After 80 cells the position is already at the start of row 2. The X in the second row shows
    // that the line code does not skip on to row 3.
    const std::string text =
        "screen s\nrows 2\ncolour c = 7 on 3\ncolour w = 15 on 7\ncolour f = 1 on 1\nglyphs\n" + glyphs +
        "\nX\ncolours\n" + colours + "\nF\n";
    const ScreenSource source = parse_screen_source(text, "test.screen");
    // Counted on the parsed row, since a block glyph takes several UTF-8 bytes in the string.
    ASSERT_EQ(source.row_cells[0].size(), 80u);
    const std::vector<std::uint8_t> stream = crunch_rows(source.row_cells);
    expect_round_trip(source.row_cells, stream);
    // Codes 27-31 never occur as codes.
    for (std::size_t k = 0; k < stream.size(); ++k) {
        const std::uint8_t code = stream[k];
        EXPECT_FALSE(code >= 27 && code <= 31) << "at " << k;
        // Counts and run characters are stepped over because they may have values that look like
        // codes: a run of 28 spaces is 25, 27, and that 27 is a count.
        if (code == 25) k += 1;
        if (code == 26) k += 2;
    }
}

TEST(ScreenSource, ReadsBothLayersAndTheRowEnds)
{
    // The empty line makes an empty row, while the two spaces with ".." in the colours make a row
    // of two blank cells.
    const ScreenSource source = parse_screen_source(
        "# a comment\nscreen intro_screen\nrows 3\ncolour w = 15 on 7  # grain\n"
        "glyphs\n\u2590\u2588 \u03b5\n\n  \ncolours\nw9.8\n\n..\n",
        "test.screen");
    EXPECT_EQ(source.image_name, "intro_screen");
    EXPECT_EQ(source.rows, 3);
    ASSERT_EQ(source.row_cells.size(), 3u);
    const SourceRow& first = source.row_cells[0];
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].character, 0xDE);
    // Code w is 15 on 7, so the attribute is 7 * 16 + 15 = 0x7F.
    EXPECT_EQ(first[0].attribute, 0x7F);
    EXPECT_EQ(first[1].character, 0xDB);
    EXPECT_EQ(first[1].attribute, 0x09);
    EXPECT_TRUE(first[2].any_foreground);
    EXPECT_EQ(first[3].character, 0xEE);
    EXPECT_EQ(first[3].attribute, 0x08);
    EXPECT_TRUE(source.row_cells[1].empty());
    EXPECT_EQ(source.row_cells[2].size(), 2u);

    // Each row is filled out to 80 columns, 3 * 80 = 240 in all. Cell 4 is the first past the end
    // of row 1 and gets light grey on black as a fixed colour, not as a blank of any foreground.
    const std::vector<SourceCell> cells = screen_cells(source);
    ASSERT_EQ(cells.size(), 240u);
    EXPECT_EQ(cells[4].character, ' ');
    EXPECT_EQ(cells[4].attribute, 0x07);
    EXPECT_FALSE(cells[4].any_foreground);
}

struct BadSource {
    const char* name;  // the case in the test's name
    std::string text;
    // A part of the error's text is enough, so a case may pin the line and column or just the
    // reason.
    const char* message;
};

// In the code page case the two omegas before the euro sign are valid glyphs, so the error has to
// come from the third one.
const BadSource bad_sources[] = {
    {"UnknownLine", "screen s\nrows 1\nglyphs\nA\ncolours\nF\nextra\n",
     "\"extra\" is not a line of a screen source"},
    {"GlyphsPastTheEnd", "screen s\nrows 1\nglyphs\nAB\ncolours\nF\n",
     "test.screen:4: row 1 draws glyphs in columns 2-2, past the end"},
    {"DotInColours", "screen s\nrows 1\nglyphs\nA\ncolours\n.\n",
     "test.screen:6: row 1, column 1: \".\" is for blanks only"},
    {"UnknownColourCode", "screen s\nrows 1\nglyphs\nA\ncolours\nq\n", "\"q\" is not a colour code"},
    {"TooFewGlyphLines", "screen s\nrows 2\nglyphs\nA\n", "the glyphs need 2 lines"},
    {"GlyphOutsideCodePage437", "screen s\nrows 1\nglyphs\n\xCE\xA9\xCE\xA9\xE2\x82\xAC\ncolours\nFFF\n",
     "U+20AC is not in code page 437"},
    {"Tab", "screen s\nrows 1\nglyphs\n\tA\ncolours\nFF\n", "a tab has no column of its own"},
    {"ColourNamedByLetter", "screen s\nrows 1\ncolour A = 1 on 0\n", "cannot name a colour"},
    {"BackgroundAboveSeven", "screen s\nrows 1\ncolour q = 1 on 8\n",
     "a background must be a number from 0 to 7"},
    {"NoScreenLine", "rows 1\nglyphs\nA\ncolours\nF\n", "no \"screen NAME\" line"},
    {"ColourRowTooWide", "screen s\nrows 1\nglyphs\n\ncolours\n" + std::string(81, 'F') + "\n",
     "colour row 1 is wider than 80 columns"},
    {"NumberRowTooShort",
     "screen s\nrows 1\nnumber national row 1 columns 1-9 drawn 12\nglyphs\n12\ncolours\nFF\n",
     "row 1 must be written up to column 9"},
};

class BadSources : public testing::TestWithParam<BadSource> {};

TEST_P(BadSources, AreRefusedWithTheirPlace)
{
    try {
        parse_screen_source(GetParam().text, "test.screen");
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test through GoogleTest.
        FAIL() << "accepted";
    } catch (const SourceError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

std::string bad_source_name(const testing::TestParamInfo<BadSource>& source)
{
    // Used as it stands, so the names in the table may hold only letters, digits and underscores.
    return source.param.name;
}

INSTANTIATE_TEST_SUITE_P(ScreenSource, BadSources, testing::ValuesIn(bad_sources), bad_source_name);

}  // namespace
