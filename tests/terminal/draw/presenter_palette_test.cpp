// The presenter on the terminal's own palette: cells as the 16 indices, the entries carrying the
// DAC colours through the attribute palette, a fade as entry sets alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/pc.h"
#include "pc/terminal/draw/presenter.h"
#include "support/vterm_screen.h"

namespace {

void put_text(int row, int column, std::string_view text, std::uint8_t attribute)
{
    std::size_t cell = 2 * (static_cast<std::size_t>(row - 1) * 80 + static_cast<std::size_t>(column - 1));
    for (const char c : text) {
        pc_cell_memory[cell++] = static_cast<std::uint8_t>(c);
        pc_cell_memory[cell++] = attribute;
    }
}

std::size_t count(const std::string& text, std::string_view what)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
}

Rgb rgb_of_cell(const TerminalColour& colour)
{
    return {colour.red, colour.green, colour.blue};
}

class PresenterPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc_reset_display(3, 25);
        pc_set_video_mode(3);  // the standard DAC, and a mode change: the next update is a full redraw
        presenter_reset(*shown, 25, 80);
        terminal.behave_as(terminal_kinds::xterm);
    }

    std::string present()
    {
        const std::size_t length =
            present_display(*shown, ColourDepth::palette, GlyphEncoding::utf8, buffer.data(), buffer.size());
        std::string update(buffer.data(), length);
        terminal.feed(update);
        return update;
    }

    std::unique_ptr<TerminalShown> shown = std::make_unique<TerminalShown>();
    std::vector<char> buffer = std::vector<char>(presenter_update_max_bytes);
    VtermScreen terminal{25, 80};
};

TEST_F(PresenterPaletteTest, AScreenGoesOutInIndicesWhileItsEntriesAreDarkThenTheyAreSet)
{
    put_text(1, 1, "Zy", 0x1E);   // yellow on blue
    put_text(2, 1, "K", 0x8C);    // blinking light red on black
    put_text(3, 1, "   ", 0x26);  // spaces: brown's ink shows nowhere, green's background does
    const std::string update = present();

    // The entries the screen shows (0 around the text, 1, 2, 12, 14) black before the first
    // glyph, then the cells, then their colours; no other entry is touched.
    const std::size_t first_glyph = update.find('Z');
    ASSERT_NE(first_glyph, std::string::npos);
    const std::string before = update.substr(0, first_glyph);
    const std::string after = update.substr(first_glyph);
    for (const char* entry : {"0", "1", "2", "12", "14"}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(count(before, "\x1b]4;" + std::string(entry) + ";rgb:00/00/00\x1b\\"), 1u);
    }
    EXPECT_EQ(count(before, "\x1b]4;"), 5u);
    EXPECT_NE(after.find("\x1b]4;1;rgb:00/00/aa\x1b\\"), std::string::npos) << "blue";
    EXPECT_NE(after.find("\x1b]4;14;rgb:ff/ff/55\x1b\\"), std::string::npos) << "yellow";
    EXPECT_NE(after.find("\x1b]4;12;rgb:ff/55/55\x1b\\"), std::string::npos) << "light red";
    EXPECT_NE(after.find("\x1b]4;2;rgb:00/aa/00\x1b\\"), std::string::npos) << "green";
    EXPECT_EQ(after.find("\x1b]4;6;"), std::string::npos) << "brown is not shown";
    EXPECT_EQ(after.find('Z') < after.find("\x1b]4;"), true) << "the entries are set after the cells";
    // Indices only, bright by 90-97, never bold or the default colours.
    EXPECT_EQ(update.find("38;2"), std::string::npos);
    EXPECT_EQ(update.find("[1;"), std::string::npos);
    EXPECT_EQ(update.find(";1m"), std::string::npos);
    EXPECT_EQ(update.find("39"), std::string::npos);
    EXPECT_EQ(update.find("49"), std::string::npos);

    const TerminalCell z = terminal.cell(0, 0);
    EXPECT_EQ(z.foreground.index, 14) << "yellow, text colour 14, as SGR 96";
    EXPECT_EQ(rgb_of_cell(z.foreground), (Rgb{255, 255, 85}));
    EXPECT_EQ(z.background.index, 1);
    EXPECT_EQ(rgb_of_cell(z.background), (Rgb{0, 0, 170}));
    const TerminalCell k = terminal.cell(1, 0);
    EXPECT_EQ(rgb_of_cell(k.foreground), (Rgb{255, 85, 85}));
    EXPECT_TRUE(k.blink);
    EXPECT_FALSE(terminal.cell(5, 5).background.is_default) << "every cell has its background set";
}

// Beyond the screen a larger window is erased in entry 0, as an explicit index (never the default
// background, white here), and entry 0 is set black even where the terminal's own is not.
TEST(PresenterPalette, ALargerWindowsBorderIsEntryZeroSetBlack)
{
    pc_reset_display(3, 25);
    pc_set_video_mode(3);
    put_text(1, 1, "Zy", 0x1E);
    auto shown = std::make_unique<TerminalShown>();
    presenter_reset(*shown, 30, 100);
    VtermScreen terminal{30, 100};
    terminal.behave_as(terminal_kinds::xterm);
    terminal.feed("\x1b]4;0;rgb:17/14/21\x1b\\");  // a theme's own dark grey, as VTE's
    std::vector<char> buffer(presenter_update_max_bytes);
    terminal.feed(std::string(
        buffer.data(),
        present_display(*shown, ColourDepth::palette, GlyphEncoding::utf8, buffer.data(), buffer.size())));
    for (const auto& [row, column] :
         {std::pair{0, 80}, std::pair{24, 99}, std::pair{25, 0}, std::pair{29, 99}}) {
        SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
        const TerminalCell cell = terminal.cell(row, column);
        EXPECT_FALSE(cell.background.is_default);
        EXPECT_EQ(cell.background.index, 0);
        EXPECT_EQ(rgb_of_cell(cell.background), (Rgb{0, 0, 0}));
    }
}

// An entry that no cell shows is left as it is while it fades; the update that first shows it
// sets it before the cell, so the new glyph never shows a colour of before.
TEST_F(PresenterPaletteTest, AnEntryNoCellShowsIsSetWithTheUpdateThatFirstShowsIt)
{
    put_text(1, 1, "Zy", 0x1E);
    present();
    for (int step = 0; step < 3; ++step) {
        for (std::uint8_t& component : pc_dac[4]) component = component == 0 ? 0 : component - 1;  // red
        for (std::uint8_t& component : pc_dac[62]) component = component == 0 ? 0 : component - 1;
        const std::string frame = present();
        EXPECT_EQ(frame.find("\x1b]4;4;"), std::string::npos) << "red is on no cell: " << frame;
        EXPECT_NE(frame.find("\x1b]4;14;"), std::string::npos) << "yellow is";
    }
    EXPECT_EQ(terminal.palette_colour(4), terminal_kinds::xterm_palette[4])
        << "the terminal's own, untouched";

    put_text(1, 4, "!", 0x04);  // red ink on black, typed
    const std::string update = present();
    const std::size_t set = update.find("\x1b]4;4;rgb:9e/00/00\x1b\\");  // 39 of 63, three steps down
    ASSERT_NE(set, std::string::npos) << update;
    EXPECT_LT(set, update.find('!')) << "set before the cell that shows it";
    EXPECT_EQ(rgb_of_cell(terminal.cell(0, 3).foreground), (Rgb{158, 0, 0}));
    EXPECT_EQ(present(), "");
}

// Where the read-back found that several pairs go in one sequence, a frame's entries go in as
// few sequences as the terminal takes, in #rrggbb: all in one (xterm), or seven a sequence
// (alacritty ignores a longer one whole).
TEST_F(PresenterPaletteTest, SeveralEntriesGoInOneSequenceWhereTheTerminalTakesThem)
{
    for (const int pairs : {16, 7}) {
        SCOPED_TRACE(pairs);
        presenter_reset(*shown, 25, 80);
        presenter_set_palette_form(*shown, PaletteForm::osc4, pairs);
        terminal.behave_as(pairs == 16 ? terminal_kinds::xterm : terminal_kinds::alacritty);
        pc_set_video_mode(3);
        std::uint8_t attribute = 0;
        for (int column = 1; column <= 16; ++column, ++attribute) put_text(1, column, "X", attribute);
        present();
        for (int index = 0; index < 16; ++index) {
            const std::uint8_t* dac = pc_dac[pc_attribute_palette[index]];
            const auto scaled = [](std::uint8_t component) {
                return static_cast<std::uint8_t>((component * 255 + 31) / 63);
            };
            EXPECT_EQ(terminal.palette_colour(index), (Rgb{scaled(dac[0]), scaled(dac[1]), scaled(dac[2])}))
                << "entry " << index;
        }
        for (std::uint8_t(&entry)[3] : pc_dac) {
            for (std::uint8_t& component : entry) component = component == 0 ? 0 : component - 1;
        }
        const std::string frame = present();
        const std::size_t sequences = count(frame, "\x1b]4;");
        EXPECT_EQ(sequences, pairs == 16 ? 1u : 3u) << frame;
        EXPECT_EQ(count(frame, ";#"), 15u) << "entry 0 is black and stays so";
        EXPECT_NE(frame.find(";15;#fbfbfb"), std::string::npos) << frame;
        EXPECT_EQ(terminal.palette_colour(15), (Rgb{251, 251, 251}));
    }
}

TEST_F(PresenterPaletteTest, AFadeFrameSetsOnlyTheEntriesThatChangedOneSequenceEach)
{
    put_text(1, 1, "Zy", 0x1E);
    present();
    ASSERT_EQ(present(), "") << "nothing changed, nothing sent";

    // One fade step on the two colours the cells use: DAC 1 (blue) and 62 (yellow).
    pc_dac[1][2] -= 1;
    for (std::uint8_t& component : pc_dac[62]) component = component == 0 ? 0 : component - 1;
    const std::string frame = present();
    EXPECT_EQ(count(frame, "\x1b]4;"), 2u) << frame;
    EXPECT_NE(frame.find("\x1b]4;1;rgb:00/00/a6\x1b\\"), std::string::npos);
    EXPECT_NE(frame.find("\x1b]4;14;rgb:fb/fb/51\x1b\\"), std::string::npos);
    EXPECT_EQ(frame.find('Z'), std::string::npos) << "no cell is drawn again";
    EXPECT_EQ(rgb_of_cell(terminal.cell(0, 0).background), (Rgb{0, 0, 166}));
}

// A fade that a slow link cut short left the entries lit: the next screen still comes up at once,
// drawn while the entries are dark and then set.
TEST_F(PresenterPaletteTest, AModeChangeBeforeTheFadesLastFrameDarkensTheEntriesFirst)
{
    put_text(1, 1, "old", 0x0F);
    present();
    for (std::uint8_t& component : pc_dac[63]) component = 30;  // white, half way down
    present();
    pc_set_video_mode(3);
    put_text(1, 1, "new", 0x0F);
    const std::string update = present();
    const std::size_t glyph = update.find("new");
    ASSERT_NE(glyph, std::string::npos);
    EXPECT_NE(update.substr(0, glyph).find("\x1b]4;15;rgb:00/00/00\x1b\\"), std::string::npos);
    EXPECT_NE(update.substr(glyph).find("\x1b]4;15;rgb:ff/ff/ff\x1b\\"), std::string::npos);
    EXPECT_EQ(rgb_of_cell(terminal.cell(0, 0).foreground), (Rgb{255, 255, 255}));
}

TEST_F(PresenterPaletteTest, PuttyTakesTheLinuxConsolesForm)
{
    presenter_set_palette_form(*shown, PaletteForm::linux_console);
    terminal.behave_as(terminal_kinds::putty);
    put_text(1, 1, "Z", 0x1E);
    const std::string update = present();
    EXPECT_EQ(update.find("\x1b]4;"), std::string::npos);
    EXPECT_NE(update.find("\x1b]Pe"
                          "ffff55"),
              std::string::npos);
    EXPECT_EQ(rgb_of_cell(terminal.cell(0, 0).foreground), (Rgb{255, 255, 85}));
}

}  // namespace
