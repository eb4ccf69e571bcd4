// The presenter, seen from the terminal: each update is fed into a libvterm screen and the whole
// screen (text, colours, blink, cursor) is compared with the emulated display.

#include "pc/terminal/draw/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/cp437.h"
#include "pc/pc.h"
#include "pc/utf8.h"
#include "support/terminal_output.h"
#include "support/vterm_screen.h"

namespace {

constexpr char sync_begin[] = "\x1b[?2026h";
// A full redraw in 24-bit colour: the whole terminal erased in black on black.
constexpr char clear_terminal[] = "\x1b[?2026h\x1b[?25l\x1b[0;38;2;0;0;0;48;2;0;0;0m\x1b[2J";
constexpr char update_end[] = "\x1b[?25h\x1b[?2026l";

// Writes text into cell memory at a 1-based row and column.
void put_text(int row, int column, const char* text, std::uint8_t attribute)
{
    std::size_t cell =
        2 * (static_cast<std::size_t>(row - 1) * pc_display.columns + static_cast<std::size_t>(column - 1));
    for (; *text != '\0'; ++text, cell += 2) {
        pc_cell_memory[cell] = static_cast<std::uint8_t>(*text);
        pc_cell_memory[cell + 1] = attribute;
    }
}

void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute)
{
    const std::size_t cell =
        2 * (static_cast<std::size_t>(row - 1) * pc_display.columns + static_cast<std::size_t>(column - 1));
    pc_cell_memory[cell] = character;
    pc_cell_memory[cell + 1] = attribute;
}

// A screen full of different glyphs and short runs of colours, as the screens of the program are.
void fill_busy_screen()
{
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::uint8_t attribute = 0x07;
    for (std::size_t cell = 0; cell < std::size_t{pc_display.rows} * pc_display.columns; ++cell) {
        if (next() % 4 == 0) attribute = static_cast<std::uint8_t>(next() & 0xFF);
        pc_cell_memory[2 * cell] = static_cast<std::uint8_t>(next() & 0xFF);
        pc_cell_memory[2 * cell + 1] = attribute;
    }
}

void fade_step()
{
    for (auto& entry : pc_dac) {
        for (std::uint8_t& component : entry) {
            if (component > 0) --component;
        }
    }
}

std::string utf8_of(char32_t code_point)
{
    char bytes[4];
    return std::string(bytes, static_cast<std::size_t>(encode_utf8(code_point, bytes)));
}

// What an 8-bit terminal shows for a cell's byte sent in the raw form. libvterm's 8-bit mode
// draws bytes 0xA0-0xFF from an ASCII set (the top bit dropped), which is enough to see each
// byte arrive as one printing character in its own cell.
std::string raw_cp437_picture(std::uint8_t character)
{
    static const char c1_lookalikes[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPf";
    if (character < 0x20 || character == 0x7F || character == 0xFF) return " ";
    if (character >= 0x80 && character < 0xA0) return std::string(1, c1_lookalikes[character - 0x80]);
    if (character >= 0xA0) return std::string(1, static_cast<char>(character & 0x7F));
    return std::string(1, static_cast<char>(character));
}

std::string expected_picture(std::uint8_t character, GlyphEncoding encoding)
{
    return encoding == GlyphEncoding::utf8 ? utf8_of(cp437_to_unicode[character])
                                           : raw_cp437_picture(character);
}

// A colour written the way the tests compare them: "#rrggbb" for 24-bit, "@n" for an index.
std::string describe(const TerminalColour& colour)
{
    char text[16];
    if (colour.is_default) return "default";
    if (colour.index >= 0) {
        std::snprintf(text, sizeof text, "@%d", colour.index);
    } else {
        std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    }
    return text;
}

// The 16 text colours in the standard DAC (through the attribute palette), as 6-bit components.
constexpr std::uint8_t standard_text_colours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// The index each text colour shows at the indexed depths after `steps` steps of a fade from the
// standard DAC (each component one lower a step): the nearest by squared distance of the 256
// colours' cube and grey ramp, and of the 16 ANSI colours, each worked out apart from the code.
struct FadedColours {
    int steps;
    std::uint8_t xterm256[16];
    std::uint8_t ansi16[16];
};
constexpr FadedColours faded_colours[] = {
    {0,
     {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231},
     {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15}},
    {1,
     {16, 19, 34, 37, 124, 127, 130, 248, 239, 63, 83, 87, 203, 207, 227, 231},
     {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15}},
    {9,
     {16, 18, 28, 30, 88, 90, 94, 102, 236, 62, 77, 80, 167, 170, 185, 253},
     {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15}},
    {17,
     {16, 17, 22, 23, 52, 53, 52, 241, 233, 19, 34, 37, 124, 127, 142, 250},
     {0, 4, 2, 8, 1, 8, 1, 8, 0, 4, 2, 6, 1, 5, 3, 7}},
    {25,
     {16, 17, 22, 23, 52, 53, 52, 238, 16, 18, 28, 30, 88, 90, 100, 247},
     {0, 0, 0, 8, 0, 8, 0, 8, 0, 4, 2, 6, 1, 5, 3, 7}},
    {33,
     {16, 232, 232, 234, 232, 234, 232, 235, 16, 18, 28, 30, 88, 90, 100, 243},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 2, 6, 1, 5, 3, 8}},
    {41,
     {16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 22, 23, 52, 53, 58, 240},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 2, 8, 1, 8, 3, 8}},
    {49,
     {16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 22, 235, 52, 235, 235, 237},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}},
    {57,
     {16, 16, 16, 16, 16, 16, 16, 16, 16, 232, 232, 233, 232, 233, 233, 234},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {64,
     {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

std::string index_text(int index)
{
    return "@" + std::to_string(index);
}

// The platform's own black (the border beyond the display) and light grey (the notice's
// background) at each depth.
std::string black(ColourDepth depth)
{
    return depth == ColourDepth::truecolour ? "#000000" : depth == ColourDepth::indexed256 ? "@16" : "@0";
}
std::string light_grey(ColourDepth depth)
{
    return depth == ColourDepth::truecolour ? "#aaaaaa" : depth == ColourDepth::indexed256 ? "@248" : "@7";
}

// A text colour through the attribute palette and the DAC: in 24-bit, each component rounded as
// round(c * 255 / 63); at the indexed depths, the index written out above for the fade step that
// gives the DAC entry as it is.
std::string expected_colour(int text_colour, ColourDepth depth)
{
    const std::uint8_t* entry = pc_dac[pc_attribute_palette[text_colour]];
    if (depth == ColourDepth::truecolour) {
        const auto eight_bit = [](std::uint8_t component) {
            return static_cast<int>(std::lround(component * 255.0 / 63.0));
        };
        char text[16];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", eight_bit(entry[0]), eight_bit(entry[1]),
                      eight_bit(entry[2]));
        return text;
    }
    for (const FadedColours& faded : faded_colours) {
        bool same = true;
        for (int channel = 0; channel < 3; ++channel) {
            const int component = std::max(standard_text_colours[text_colour][channel] - faded.steps, 0);
            same = same && entry[channel] == component;
        }
        if (same) {
            return index_text(depth == ColourDepth::indexed256 ? faded.xterm256[text_colour]
                                                               : faded.ansi16[text_colour]);
        }
    }
    ADD_FAILURE() << "no index written out for text colour " << text_colour << " as the DAC has it";
    return "?";
}

// The notice's row as the terminal shows it: the text centred on the row, cut to its width.
std::vector<std::string> notice_cells(int width, GlyphEncoding encoding)
{
    const std::string sign = encoding == GlyphEncoding::utf8 ? "\u00d7" : "x";
    std::vector<std::string> text;
    for (const char c : "Make the window " + std::to_string(pc_display.columns) + "#" +
                            std::to_string(pc_display.rows) + " to see the whole screen") {
        text.push_back(c == '#' ? sign : std::string(1, c));
    }
    if (static_cast<int>(text.size()) > width) text.resize(static_cast<std::size_t>(width));
    std::vector<std::string> cells(static_cast<std::size_t>(width), " ");
    const std::size_t before = (static_cast<std::size_t>(width) - text.size()) / 2;
    std::copy(text.begin(), text.end(), cells.begin() + static_cast<std::ptrdiff_t>(before));
    return cells;
}

// The whole terminal against the display: the window of the display at (top, left) in the
// terminal's top-left corner and every other cell black; on a terminal smaller than the display,
// the notice on the last row, black on light grey. The cursor on the emulated cursor's cell (or
// the window's nearest cell) and visible.
void expect_terminal_shows_display(const VtermScreen& terminal, ColourDepth depth, GlyphEncoding encoding,
                                   int top = 0, int left = 0)
{
    int failures = 0;
    const bool notice = terminal.rows() < pc_display.rows || terminal.columns() < pc_display.columns;
    const int view_rows = terminal.rows() - (notice ? 1 : 0);
    const int rows = std::min<int>(view_rows, pc_display.rows);
    const int columns = std::min<int>(terminal.columns(), pc_display.columns);
    const std::vector<std::string> notice_row = notice_cells(terminal.columns(), encoding);
    for (int row = 0; row < terminal.rows() && failures < 5; ++row) {
        for (int column = 0; column < terminal.columns() && failures < 5; ++column) {
            const TerminalCell got = terminal.cell(row, column);
            std::string text = " ", foreground = black(depth), background = foreground;
            bool blink = false;
            if (row < rows && column < columns) {
                const std::size_t cell = 2 * (static_cast<std::size_t>(top + row) * pc_display.columns +
                                              static_cast<std::size_t>(left + column));
                const std::uint8_t attribute = pc_cell_memory[cell + 1];
                text = expected_picture(pc_cell_memory[cell], encoding);
                foreground = expected_colour(attribute & 0x0F, depth);
                background = expected_colour((attribute >> 4) & 0x07, depth);
                blink = (attribute & 0x80) != 0;
            } else if (row == view_rows) {
                text = notice_row[static_cast<std::size_t>(column)];
                background = light_grey(depth);
            }
            if (got.text != text || describe(got.foreground) != foreground ||
                describe(got.background) != background || got.blink != blink) {
                ADD_FAILURE() << "cell row " << row << " column " << column << ": shows \"" << got.text
                              << "\" " << describe(got.foreground) << " on " << describe(got.background)
                              << (got.blink ? " blinking" : "") << ", expected \"" << text << "\" "
                              << foreground << " on " << background << (blink ? " blinking" : "");
                ++failures;
            }
        }
    }
    EXPECT_EQ(terminal.cursor_row(), std::clamp(pc_display.cursor_row - 1 - top, 0, rows - 1));
    EXPECT_EQ(terminal.cursor_column(), std::clamp(pc_display.cursor_column - 1 - left, 0, columns - 1));
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_TRUE(terminal.unhandled().empty()) << terminal.unhandled().front();
}

std::string blank_line(std::size_t length)
{
    return std::string(length, ' ');
}

class PresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc_reset_display(3, 25);
        shown = std::make_unique<TerminalShown>();
        presenter_reset(*shown, 25, 80);
    }

    std::string present(ColourDepth depth = ColourDepth::truecolour,
                        GlyphEncoding encoding = GlyphEncoding::utf8)
    {
        const std::size_t length = present_display(*shown, depth, encoding, buffer.data(), buffer.size());
        return std::string(buffer.data(), length);
    }

    // A terminal as the platform leaves it at start: as found, autowrap on.
    static std::unique_ptr<VtermScreen> terminal(int rows, int columns, bool utf8 = true)
    {
        return std::make_unique<VtermScreen>(rows, columns, utf8);
    }

    std::unique_ptr<TerminalShown> shown = std::make_unique<TerminalShown>();
    std::vector<char> buffer = std::vector<char>(presenter_update_max_bytes);
};

TEST_F(PresenterTest, FirstUpdateClearsAndDrawsTheWholeScreen)
{
    put_text(1, 1, "ZyKE Productions", 0x1E);
    put_text(12, 40, "X", 0x8C);    // blinking light red on black
    put_text(13, 40, "Y", 0xF0);    // blinking black on light grey: bit 7 is not bright
    put_text(25, 78, "END", 0x4F);  // the last cell of the last row
    pc_set_cursor(5, 10);
    const auto vt = terminal(25, 80);

    const std::string update = present();
    vt->feed(update);

    EXPECT_EQ(update.rfind(clear_terminal, 0), 0u);
    EXPECT_EQ(update.substr(update.size() - std::string(update_end).size()), update_end);
    std::vector<std::string> lines(25, blank_line(80));
    lines[0] = "ZyKE Productions" + blank_line(64);
    lines[11] = blank_line(39) + "X" + blank_line(40);
    lines[12] = blank_line(39) + "Y" + blank_line(40);
    lines[24] = blank_line(77) + "END";
    EXPECT_EQ(vt->lines(), lines);
    EXPECT_EQ(describe(vt->cell(0, 0).foreground), "#ffff55");
    EXPECT_EQ(describe(vt->cell(0, 0).background), "#0000aa");
    EXPECT_EQ(describe(vt->cell(1, 0).foreground), "#aaaaaa");
    EXPECT_EQ(describe(vt->cell(1, 0).background), "#000000");
    EXPECT_EQ(describe(vt->cell(11, 39).foreground), "#ff5555");
    EXPECT_TRUE(vt->cell(11, 39).blink);
    EXPECT_EQ(describe(vt->cell(12, 39).background), "#aaaaaa");
    EXPECT_TRUE(vt->cell(12, 39).blink);
    EXPECT_FALSE(vt->cell(12, 40).blink);
    EXPECT_EQ(describe(vt->cell(24, 79).background), "#aa0000");
    EXPECT_EQ(vt->cursor_row(), 9);
    EXPECT_EQ(vt->cursor_column(), 4);
    expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8);
}

TEST_F(PresenterTest, NothingChangedSendsNothingAndACursorMoveIsJustTheMove)
{
    present();
    EXPECT_EQ(present(), "");
    pc_set_cursor(7, 12);
    EXPECT_EQ(present(), "\x1b[12;7H");
    pc_set_cursor(20, 12);
    EXPECT_EQ(present(), "\x1b[20G");
    pc_set_cursor(1, 1);
    EXPECT_EQ(present(), "\x1b[H");
    EXPECT_EQ(present(), "");
}

struct ChangeCase {
    const char* name;
    void (*change)();
    const char* update;  // between the sync/hide opening and the show/sync closing
};

const ChangeCase change_cases[] = {
    {"one cell, the cursor goes back home", [] { put_text(3, 10, "A", 0x07); }, "\x1b[3;10HA\x1b[H"},
    {"a one-cell gap is cheaper re-sent than skipped",
     [] {
         put_text(3, 10, "A", 0x07);
         put_text(3, 12, "B", 0x07);
         pc_set_cursor(13, 3);
     },
     "\x1b[3;10HA B"},
    {"a long gap is a CHA",
     [] {
         put_text(3, 10, "A", 0x07);
         put_text(3, 30, "B", 0x07);
         pc_set_cursor(31, 3);
     },
     "\x1b[3;10HA\x1b[30GB"},
    {"near the row's start a short CUP and the cells before",
     [] {
         put_text(3, 2, "A", 0x07);
         pc_set_cursor(3, 3);
     },
     "\x1b[3H A"},
    {"a row change is a CUP",
     [] {
         put_text(3, 10, "A", 0x07);
         put_text(4, 10, "B", 0x07);
         pc_set_cursor(11, 4);
     },
     "\x1b[3;10HA\x1b[4;10HB"},
    {"after the last column the cursor's place is not trusted; autowrap is off for that write",
     [] {
         put_text(3, 79, "AB", 0x07);
         pc_set_cursor(80, 3);
     },
     "\x1b[3;79HA\x1b[?7lB\x1b[?7h\x1b[80G"},
    {"only the foreground changes",
     [] {
         put_text(2, 1, "A", 0x0F);
         pc_set_cursor(2, 2);
     },
     "\x1b[2H\x1b[38;2;255;255;255mA"},
    {"only the background changes",
     [] {
         put_text(2, 1, "A", 0x17);
         pc_set_cursor(2, 2);
     },
     "\x1b[2H\x1b[48;2;0;0;170mA"},
    {"only blink changes, and back",
     [] {
         put_text(2, 1, "A", 0x87);
         put_text(2, 2, "B", 0x07);
         pc_set_cursor(3, 2);
     },
     "\x1b[2H\x1b[5mA\x1b[25mB"},
    {"a run of one colour takes one SGR",
     [] {
         put_text(2, 1, "ABC", 0x1E);
         put_text(2, 4, "D", 0x1F);
         pc_set_cursor(5, 2);
     },
     "\x1b[2H\x1b[38;2;255;255;85;48;2;0;0;170mABC\x1b[38;2;255;255;255mD"},
};

TEST_F(PresenterTest, SecondUpdateSendsOnlyTheChangedCellsWithTheShortestMoves)
{
    for (const ChangeCase& c : change_cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto vt = terminal(25, 80);
        vt->feed(present());
        c.change();

        const std::string update = present();
        vt->feed(update);

        EXPECT_EQ(update, std::string(sync_begin) + "\x1b[?25l" + c.update + update_end);
        expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8);
    }
}

TEST_F(PresenterTest, ADacChangeResendsTheCellsOfThatColourOnly)
{
    put_text(1, 1, "ZyKE", 0x1E);
    put_text(2, 1, "form", 0x71);
    const auto vt = terminal(25, 80);
    vt->feed(present());

    pc_dac[1][0] = 10;  // blue: the background of row 1, the foreground of row 2
    pc_dac[1][1] = 20;
    pc_dac[1][2] = 30;
    std::string update = present();
    vt->feed(update);
    EXPECT_EQ(text_of(update), "ZyKEform");
    EXPECT_EQ(describe(vt->cell(0, 0).background), "#285179");
    EXPECT_EQ(describe(vt->cell(1, 3).foreground), "#285179");
    expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8);

    pc_dac[8][0] = 63;  // no text colour goes through DAC entry 8
    EXPECT_EQ(present(), "");

    pc_dac[7][0] = 0;  // light grey, the foreground of every blank cell
    update = present();
    vt->feed(update);
    EXPECT_EQ(text_of(update),
              std::string(76, ' ') + "form" + std::string(76, ' ') + std::string(23 * 80, ' '));
    expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8);
}

TEST_F(PresenterTest, EveryFadeStepKeepsTheWholeScreenRight)
{
    const ColourDepth depths[] = {ColourDepth::truecolour, ColourDepth::indexed256, ColourDepth::ansi16};
    for (const ColourDepth depth : depths) {
        for (const bool autowrap : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << static_cast<int>(depth)
                                            << (autowrap ? ", autowrap on" : ", autowrap off"));
            SetUp();
            pc_load_8x8_font();
            presenter_reset(*shown, 50, 80);
            fill_busy_screen();
            pc_set_cursor(33, 17);
            VtermScreen vt(50, 80);
            if (!autowrap) vt.feed(presenter_autowrap_off);
            const std::string full = present(depth);
            vt.feed(full);
            expect_terminal_shows_display(vt, depth, GlyphEncoding::utf8);
            for (int step = 1; step <= 64; ++step) {
                fade_step();
                const std::string update = present(depth);
                vt.feed(update);
                EXPECT_EQ(update.find("\x1b[2J"), std::string::npos);
                EXPECT_LT(update.size(), full.size());
                if (step % 8 == 1 || step == 64) {
                    expect_terminal_shows_display(vt, depth, GlyphEncoding::utf8);
                }
            }
            EXPECT_EQ(present(depth), "");  // black stays black
        }
    }
}

// A board's caller draws code page 437 whole: the upper half goes out byte for byte, accents and
// all, while C0, DEL and 0xFF (telnet's IAC; blank in CP437 anyway) still go out as spaces.
TEST_F(PresenterTest, ABoardsCallerGetsTheUpperHalfAsItIs)
{
    for (int byte = 0; byte < 256; ++byte) {
        put_cell(1 + byte / 64, 1 + byte % 64, static_cast<std::uint8_t>(byte), 0x07);
    }
    std::string text;
    for (const TerminalPiece& piece :
         split_terminal_output(present(ColourDepth::ansi16, GlyphEncoding::cp437_board))) {
        if (piece.kind != TerminalPiece::Kind::csi) text += piece.bytes;
    }
    std::string expected;
    for (int byte = 0; byte < 256; ++byte) {
        const bool control = byte < 0x20 || byte == 0x7F || byte == 0xFF;
        expected += control ? ' ' : static_cast<char>(byte);
    }
    // A full redraw sends each row whole, 80 cells: the 64 bytes, then blanks.
    std::string drawn;
    for (std::size_t row = 0; row < 4; ++row) drawn += text.substr(row * 80, 64);
    EXPECT_EQ(drawn, expected);
}

class ControlBytesTest : public PresenterTest, public ::testing::WithParamInterface<GlyphEncoding> {};

TEST_P(ControlBytesTest, NoCellByteReachesTheTerminalAsAControl)
{
    const GlyphEncoding encoding = GetParam();
    for (int byte = 0; byte < 256; ++byte) {
        put_cell(1 + byte / 64, 1 + byte % 64, static_cast<std::uint8_t>(byte), 0x07);
    }
    put_text(5, 1,
             "\x1b[2J\x1b[H\x1b]0;title\x07\x1b"
             "c\r\n\x9b"
             "31m",
             0x07);
    put_text(6, 1, "still here", 0x07);
    pc_set_cursor(11, 6);
    VtermScreen vt(25, 80, encoding == GlyphEncoding::utf8);
    vt.feed(presenter_autowrap_off);

    const std::string update = present(ColourDepth::truecolour, encoding);
    vt.feed(update);

    for (const TerminalPiece& piece : split_terminal_output(update)) {
        if (piece.kind == TerminalPiece::Kind::csi) {
            EXPECT_NE(std::string("HGmJhl").find(piece.final), std::string::npos) << piece.bytes;
            continue;
        }
        ASSERT_EQ(piece.kind, TerminalPiece::Kind::text) << "stray control " << int{piece.bytes[0]};
        if (encoding == GlyphEncoding::cp437) {
            for (const char byte : piece.bytes) {
                const auto value = static_cast<unsigned char>(byte);
                EXPECT_FALSE((value >= 0x80 && value < 0xA0) || value == 0xFF)
                    << "8-bit control " << unsigned{value};
            }
        } else {
            // Valid UTF-8, and no C1 control among the characters (U+0080-U+009F is C2 80-9F).
            for (std::size_t at = 0; at < piece.bytes.size(); ++at) {
                const auto lead = static_cast<unsigned char>(piece.bytes[at]);
                EXPECT_FALSE(lead == 0xC2 && at + 1 < piece.bytes.size() &&
                             static_cast<unsigned char>(piece.bytes[at + 1]) < 0xA0);
            }
        }
    }
    expect_terminal_shows_display(vt, ColourDepth::truecolour, encoding);
    EXPECT_EQ(vt.cell(0, 0x1B).text, encoding == GlyphEncoding::utf8 ? "\u2190" : " ");
    EXPECT_EQ(vt.cell(1, 0x7F - 64).text, encoding == GlyphEncoding::utf8 ? "\u2302" : " ");
    EXPECT_EQ(vt.cell(2, 0x9B - 128).text, encoding == GlyphEncoding::utf8 ? "\u00A2" : "c");
    EXPECT_EQ(vt.lines()[5], "still here" + blank_line(70));
    EXPECT_EQ(vt.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, ControlBytesTest,
                         ::testing::Values(GlyphEncoding::utf8, GlyphEncoding::cp437),
                         [](const auto& param_info) {
                             return param_info.param == GlyphEncoding::utf8 ? "utf8" : "cp437";
                         });

TEST(NearestColour, Xterm256UsesTheCubeAndTheGreyRampOnly)
{
    struct Case {
        std::uint8_t red, green, blue, index;
    };
    const Case cases[] = {
        {0, 0, 0, 16},        {255, 255, 255, 231}, {0, 0, 170, 19},      {170, 0, 0, 124},
        {255, 255, 85, 227},  {170, 85, 0, 130},    {85, 85, 85, 240},    {128, 128, 128, 244},
        {170, 170, 170, 248}, {8, 8, 8, 232},       {238, 238, 238, 255}, {95, 135, 175, 67},
        {1, 2, 3, 16},        {250, 0, 0, 196},     {40, 81, 121, 24},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearest_xterm_256(c.red, c.green, c.blue), c.index)
            << int{c.red} << "," << int{c.green} << "," << int{c.blue};
    }
}

TEST(NearestColour, Ansi16TakesEachPcColourToItsOwn)
{
    // The 16 text colours of the standard DAC, in PC order, and the ANSI colour each must give.
    const std::uint8_t pc_colours[16][3] = {
        {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
        {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
        {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
    };
    const std::uint8_t ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(nearest_ansi_16(pc_colours[colour][0], pc_colours[colour][1], pc_colours[colour][2]),
                  ansi[colour])
            << "PC colour " << colour;
    }
    EXPECT_EQ(nearest_ansi_16(120, 120, 120), 8);  // half-faded light grey
    EXPECT_EQ(nearest_ansi_16(40, 40, 40), 0);
    EXPECT_EQ(nearest_ansi_16(200, 20, 10), 1);
}

TEST(NearestColour, DacComponentsRoundToEightBits)
{
    const std::uint8_t expected[][2] = {{0, 0},    {1, 4},    {21, 85},  {31, 125},
                                        {32, 130}, {42, 170}, {62, 251}, {63, 255}};
    for (const auto& c : expected) EXPECT_EQ(dac_component_to_8bit(c[0]), c[1]) << int{c[0]};
}

TEST_F(PresenterTest, IndexedDepthsSendPaletteIndexes)
{
    put_text(1, 1, "Hi", 0x1E);
    pc_set_cursor(3, 1);

    const auto vt256 = terminal(25, 80);
    std::string update = present(ColourDepth::indexed256);
    vt256->feed(update);
    EXPECT_NE(update.find("\x1b[38;5;227;48;5;19mHi"), std::string::npos);
    EXPECT_EQ(describe(vt256->cell(0, 0).foreground), "@227");
    EXPECT_EQ(describe(vt256->cell(0, 0).background), "@19");
    expect_terminal_shows_display(*vt256, ColourDepth::indexed256, GlyphEncoding::utf8);

    presenter_invalidate(*shown);
    const auto vt16 = terminal(25, 80);
    update = present(ColourDepth::ansi16);
    vt16->feed(update);
    EXPECT_NE(update.find("\x1b[93;44mHi\x1b[37;40m"), std::string::npos);
    EXPECT_EQ(describe(vt16->cell(0, 0).foreground), "@11");
    EXPECT_EQ(describe(vt16->cell(0, 0).background), "@4");
    expect_terminal_shows_display(*vt16, ColourDepth::ansi16, GlyphEncoding::utf8);
}

// Every cell shows where it is, so that a window of the display is recognisable.
void fill_with_positions()
{
    for (int row = 1; row <= pc_display.rows; ++row) {
        for (int column = 1; column <= pc_display.columns; ++column) {
            put_cell(row, column, static_cast<std::uint8_t>('A' + (row * 7 + column) % 26),
                     static_cast<std::uint8_t>((row % 8) << 4 | (column % 16)));
        }
    }
}

TEST_F(PresenterTest, ASmallerTerminalShowsThePartThatHoldsTheCursorAboveTheNotice)
{
    pc_load_8x8_font();  // 80 x 50
    fill_with_positions();
    presenter_reset(*shown, 24, 60);
    const auto vt = terminal(24, 60);

    pc_set_cursor(70, 40);  // 23 rows above the notice; the window moves just far enough: rows 18-40
    vt->feed(present());
    expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8, 17, 10);
    EXPECT_EQ(vt->lines()[23], "       Make the window 80\u00d750 to see the whole screen        ");

    pc_set_cursor(65, 30);  // still inside: only the cursor moves
    EXPECT_EQ(present(), "\x1b[13;55H");

    pc_set_cursor(5, 5);  // above and left of it: rows 5-27, columns 5-64
    const std::string update = present();
    vt->feed(update);
    EXPECT_EQ(update.find("\x1b[2J"), std::string::npos);
    expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8, 4, 4);

    put_cell(6, 6, '*', 0x0E);  // inside the window: one cell; outside (and under the notice): nothing
    put_cell(28, 6, '*', 0x0E);
    put_cell(50, 80, '*', 0x0E);
    const std::string change = present();
    vt->feed(change);
    EXPECT_EQ(text_of(change), "*");
    expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8, 4, 4);
}

// A window too small for the screen by rows, by columns or both: the notice on its last row, the
// window above it, and, while the cursor waits at home where the mode change put it, the window
// that ends at the screen's last row (the intro's "Kick Any Key"). In every colour depth and both
// glyph forms (the raw CP437 sign is an x).
TEST_F(PresenterTest, ASmallWindowSaysSoOnItsLastRowAndShowsTheScreensFoot)
{
    struct Case {
        int rows, columns;
        ColourDepth depth;
        GlyphEncoding encoding;
        int top;  // the window's first display row (0-based) while the cursor is at home
    };
    const Case cases[] = {
        {24, 80, ColourDepth::truecolour, GlyphEncoding::utf8, 2},
        {25, 60, ColourDepth::indexed256, GlyphEncoding::utf8, 1},
        {24, 100, ColourDepth::ansi16, GlyphEncoding::cp437, 2},
        {10, 30, ColourDepth::truecolour, GlyphEncoding::cp437, 16},  // the notice cut to 30 columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.columns << "x" << c.rows << " depth " << static_cast<int>(c.depth));
        SetUp();
        pc_set_video_mode(3);
        fill_with_positions();
        put_text(25, 24, "Kick Any Key", 0x0F);
        presenter_reset(*shown, static_cast<std::uint16_t>(c.rows), static_cast<std::uint16_t>(c.columns));
        const auto vt = terminal(c.rows, c.columns, c.encoding == GlyphEncoding::utf8);
        vt->feed(present(c.depth, c.encoding));
        expect_terminal_shows_display(*vt, c.depth, c.encoding, c.top, 0);
        EXPECT_EQ(text_of(present(c.depth, c.encoding)), "") << "a fade frame changes nothing";

        // The program places the cursor: the window is found from the top-left again.
        pc_set_cursor(2, 3);
        vt->feed(present(c.depth, c.encoding));
        expect_terminal_shows_display(*vt, c.depth, c.encoding, 0, 0);
        // Back home it keeps that window: only a mode change sends the cursor home unasked.
        pc_set_cursor(1, 1);
        vt->feed(present(c.depth, c.encoding));
        expect_terminal_shows_display(*vt, c.depth, c.encoding, 0, 0);
    }
}

TEST_F(PresenterTest, TheNoticeGoesWhenTheWindowIsLargeEnoughAndAtTheEnd)
{
    put_text(25, 24, "Kick Any Key", 0x0F);
    presenter_reset(*shown, 24, 80);
    auto vt = terminal(24, 80);
    vt->feed(present());
    EXPECT_EQ(vt->lines()[22].substr(23, 12), "Kick Any Key");
    EXPECT_EQ(vt->lines()[23],
              "                 Make the window 80\u00d725 to see the whole screen                  ");

    presenter_resize(*shown, 25, 80);  // the window made larger
    vt = terminal(25, 80);
    vt->feed(present());
    expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8);
    EXPECT_EQ(vt->lines()[24].substr(23, 12), "Kick Any Key");

    // The last update of a run leaves what stays after it: the window takes the notice's row.
    presenter_resize(*shown, 24, 80);
    vt = terminal(24, 80);
    vt->feed(present());
    pc_set_cursor(1, 2);
    presenter_end(*shown);
    vt->feed(present());
    for (int row = 0; row < 24; ++row) {
        EXPECT_EQ(vt->lines()[static_cast<std::size_t>(row)], blank_line(80)) << "row " << row + 1;
    }
    EXPECT_EQ(describe(vt->cell(23, 0).background), "#000000");
    EXPECT_EQ(vt->cursor_row(), 1);
}

// Beyond the display the terminal is black, not its default background (white in a stock
// xterm), in every colour depth; it is drawn again after a resize and after a mode change.
TEST_F(PresenterTest, ALargerTerminalShowsTheDisplayAtItsTopLeftAndTheRestBlack)
{
    struct Case {
        int rows, columns;
        ColourDepth depth;
        const char* black;
    };
    const Case cases[] = {{50, 80, ColourDepth::truecolour, "#000000"},
                          {60, 100, ColourDepth::indexed256, "@16"},
                          {30, 100, ColourDepth::ansi16, "@0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
        SetUp();
        presenter_reset(*shown, static_cast<std::uint16_t>(c.rows), static_cast<std::uint16_t>(c.columns));
        const auto vt = terminal(c.rows, c.columns);
        // Whatever was on the terminal before.
        for (int row = 0; row < c.rows; ++row) vt->feed("\x1b[41m" + std::string(100, '#') + "\r\n");
        vt->feed("\x1b[m");
        fill_with_positions();
        pc_set_cursor(80, 25);

        vt->feed(present(c.depth));
        expect_terminal_shows_display(*vt, c.depth, GlyphEncoding::utf8);
        EXPECT_EQ(describe(vt->cell(c.rows - 1, c.columns - 1).background), c.black);

        put_cell(25, 80, '!', 0x4F);
        const std::string update = present(c.depth);
        vt->feed(update);
        EXPECT_EQ(text_of(update), "!") << "the border is not sent again";
        expect_terminal_shows_display(*vt, c.depth, GlyphEncoding::utf8);

        pc_load_8x8_font();  // 80 x 50: the border shrinks or goes
        fill_with_positions();
        vt->feed(present(c.depth));
        expect_terminal_shows_display(*vt, c.depth, GlyphEncoding::utf8);
    }
}

// A window of any size costs what the screen costs: beyond the display the terminal is erased,
// not filled, so a full redraw in a window of 65535 x 65535 (as a remote client may claim) is the
// same update as in one a little larger than the display, and the notice's row of a very wide
// window costs no more than a narrow one's (its text's place aside).
TEST_F(PresenterTest, AnUpdateDoesNotGrowWithTheTerminal)
{
    struct Case {
        int modest_rows, modest_columns, huge_rows, huge_columns;
        ColourDepth depth;
    };
    const Case cases[] = {{60, 100, 65535, 65535, ColourDepth::truecolour},
                          {60, 100, 65535, 65535, ColourDepth::palette},
                          {24, 100, 24, 65535, ColourDepth::indexed256},  // with the notice
                          {60, 40, 65535, 40, ColourDepth::ansi16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.huge_columns << "x" << c.huge_rows);
        const auto full_redraw = [&](int rows, int columns) {
            SetUp();
            pc_load_8x8_font();
            fill_busy_screen();
            pc_set_cursor(12, 7);
            presenter_reset(*shown, static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(columns));
            return present(c.depth);
        };
        const std::string modest = full_redraw(c.modest_rows, c.modest_columns);
        if (c.depth != ColourDepth::palette) {  // the palette path's pictures: presenter_palette_test
            const auto vt = terminal(c.modest_rows, c.modest_columns);
            vt->feed(modest);
            expect_terminal_shows_display(*vt, c.depth, GlyphEncoding::utf8);
        }
        const std::string huge = full_redraw(c.huge_rows, c.huge_columns);
        EXPECT_LE(huge.size(), modest.size() + 8);
        EXPECT_GE(huge.size() + 8, modest.size());
    }
}

// Autowrap is off only inside an update that writes into the terminal's last column (a terminal
// that wraps at once would scroll at the last row's last cell), and on again at its end, so that
// between updates, where a dropped link leaves the terminal, it wraps as it did.
TEST_F(PresenterTest, AutowrapIsOffOnlyInsideAnUpdateThatWritesTheLastColumn)
{
    struct Case {
        const char* name;
        int rows, columns;
        int echo_column;  // 0: the full redraw alone
        bool writes_last_column;
    };
    const Case cases[] = {
        {"a full redraw on 80 columns", 25, 80, 0, true},
        {"a full redraw on 100 columns", 30, 100, 0, false},
        {"a key echoed in column 80 of 80", 25, 80, 80, true},
        {"a key echoed in column 5 of 80", 25, 80, 5, false},
        {"the notice cut to 30 columns", 10, 30, 0, true},
        {"the notice on 100 columns", 24, 100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        presenter_reset(*shown, static_cast<std::uint16_t>(c.rows), static_cast<std::uint16_t>(c.columns));
        fill_with_positions();
        pc_set_cursor(3, 3);
        const auto vt = terminal(c.rows, c.columns);
        std::string update = present();
        if (c.echo_column != 0) {
            vt->feed(update);
            put_cell(3, c.echo_column, '#', 0x1E);
            update = present();
        }
        vt->feed(update);
        const std::size_t off = update.find(presenter_autowrap_off);
        EXPECT_EQ(off != std::string::npos, c.writes_last_column);
        if (off != std::string::npos) {
            EXPECT_EQ(update.find(presenter_autowrap_off, off + 1), std::string::npos) << "off once";
            EXPECT_NE(update.find("\x1b[?7h", off), std::string::npos) << "on again at the end";
        }
        EXPECT_TRUE(vt->autowrap());
        expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8);
    }
}

TEST_F(PresenterTest, AModeChangeClearsTheTerminal)
{
    presenter_reset(*shown, 50, 80);
    const auto vt = terminal(50, 80);
    put_text(1, 1, "intro", 0x1E);
    vt->feed(present());

    pc_load_8x8_font();
    fill_with_positions();
    std::string update = present();
    vt->feed(update);
    EXPECT_EQ(update.rfind(clear_terminal, 0), 0u);
    expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8);

    pc_set_video_mode(3);  // back to 25 rows: the lower half is cleared, not left behind
    put_text(1, 1, "credits", 0x0F);
    update = present();
    vt->feed(update);
    EXPECT_EQ(update.rfind(clear_terminal, 0), 0u);
    expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8);
}

TEST_F(PresenterTest, InvalidateAndResizeRedrawEverything)
{
    fill_with_positions();
    pc_set_cursor(40, 12);
    const auto vt = terminal(25, 80);
    vt->feed(present());

    vt->feed("\x1b[H\x1b[7mscribbled over by another program");
    presenter_invalidate(*shown);
    std::string update = present();
    vt->feed(update);
    EXPECT_EQ(update.rfind(clear_terminal, 0), 0u);
    expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8);

    presenter_reset(*shown, 20, 70);
    const auto smaller = terminal(20, 70);
    update = present();
    smaller->feed(update);
    EXPECT_EQ(update.rfind(clear_terminal, 0), 0u);
    expect_terminal_shows_display(*smaller, ColourDepth::truecolour, GlyphEncoding::utf8);
}

// The parts of an update too big for the buffer, the black border and the notice included
// (on a larger and a smaller terminal), each part well formed and the whole right at the end.
TEST_F(PresenterTest, AnUpdateTooBigForTheBufferGoesOutInWellFormedParts)
{
    for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{60, 130}, std::pair{20, 60}}) {
        SCOPED_TRACE(testing::Message() << columns << "x" << rows);
        SetUp();
        presenter_reset(*shown, static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(columns));
        fill_busy_screen();
        pc_set_cursor(12, 7);
        const auto vt = terminal(rows, columns);
        char small[300];
        int parts = 0;
        for (;;) {
            const std::size_t length =
                present_display(*shown, ColourDepth::truecolour, GlyphEncoding::utf8, small, sizeof small);
            if (length == 0) break;
            ASSERT_LE(length, sizeof small);
            const std::string part(small, length);
            ASSERT_EQ(part.rfind(sync_begin, 0), 0u);
            ASSERT_EQ(part.substr(part.size() - std::string(update_end).size()), update_end);
            vt->feed(part);
            ASSERT_LT(++parts, 1000);
        }
        EXPECT_GT(parts, 10);
        expect_terminal_shows_display(*vt, ColourDepth::truecolour, GlyphEncoding::utf8);
    }
}

TEST_F(PresenterTest, TheLargestUpdateFitsTheAdvertisedBuffer)
{
    // Every cell its own colours and blink, a 3-byte glyph, on the largest display cell memory
    // holds: 80 x 204.
    pc_display.rows = 255;
    presenter_reset(*shown, 300, 80);
    for (std::size_t cell = 0; cell < presenter_max_cells; ++cell) {
        pc_cell_memory[2 * cell] = 0xDB;
        pc_cell_memory[2 * cell + 1] = static_cast<std::uint8_t>(cell % 2 == 0 ? 0x8F : 0x70);
    }
    for (int entry = 0; entry < 64; ++entry) {
        pc_dac[entry][0] = pc_dac[entry][1] = pc_dac[entry][2] = static_cast<std::uint8_t>(63 - entry % 4);
    }
    const std::string update = present();
    EXPECT_LE(update.size(), presenter_update_max_bytes);
    EXPECT_EQ(present(), "");  // nothing was left out
    EXPECT_EQ(update.substr(update.size() - std::string(update_end).size()), update_end);
    VtermScreen vt(204, 80);
    vt.feed(presenter_autowrap_off);
    vt.feed(update);
    EXPECT_EQ(vt.cell(203, 79).text, "\u2588");
    EXPECT_TRUE(vt.cell(203, 78).blink);
}

}  // namespace
