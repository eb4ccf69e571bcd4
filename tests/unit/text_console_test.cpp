/*
 * Drives the text console against a machine held in memory. Fixture tests start on a fresh machine
 * with the console already open, then feed it characters, cursor moves, mode changes and queued
 * keys. Results are read back from the cell memory, the console's own state and the display's
 * cursor. The console and machine are shared globals, so a test outside the fixture that uses them
 * resets them itself. Columns and rows count from 1, and a program stop arrives as a thrown
 * MemoryProgramEnded, which lets a test inspect the screen afterwards.
 */
#include "console/text_console.h"

#include <gtest/gtest.h>

#include "support/fresh_machine.h"

namespace {

class TextConsole : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset must come first, because opening the console reads the display's mode and the
        // attribute under the cursor.
        fresh_machine();
        open_console();
    }
};

struct GotoCase {
    std::uint16_t mode;
    std::uint8_t x, y;
    bool accepted;
};

TEST_F(TextConsole, GotoXyMovesOnlyWithinTheScreen)
{
    // Columns end at 80, or 40 in mode 1; rows end at 25, or 50 with bit 0x100. So (41, 1) is
    // refused in mode 1 and (40, 25) accepted.
    const GotoCase cases[] = {
        {3, 0, 5, false},      {3, 81, 5, false},      {3, 1, 26, false}, {3, 80, 25, true},
        {0x103, 40, 50, true}, {0x103, 40, 51, false}, {1, 41, 1, false}, {1, 40, 25, true},
    };
    for (const GotoCase& c : cases) {
        set_text_mode(c.mode);
        // A known place valid in each listed mode and asked for by no case, so a refused move
        // shows as column 7 kept.
        goto_xy(7, 3);
        goto_xy(c.x, c.y);
        const bool moved = where_x() == c.x && console.cursor_y == c.y;
        EXPECT_EQ(moved, c.accepted) << "mode " << c.mode << " (" << int{c.x} << "," << int{c.y} << ")";
        if (!c.accepted) {
            EXPECT_EQ(where_x(), 7);
        }
        EXPECT_EQ(pc_display.cursor_column, console.cursor_x) << "the visible cursor follows";
    }
}

TEST_F(TextConsole, SetTextModeReadsBackTheModeWord)
{
    // Graphics numbers fall back to mode 3 while bit 0x100 survives: 0x113 reads back as 0x103.
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {3, 3}, {0x103, 0x103}, {7, 7}, {0x13, 3}, {0x113, 0x103}, {1, 1}, {4, 3},
    };
    for (const auto& [asked, read_back] : cases) {
        set_text_mode(asked);
        EXPECT_EQ(current_text_mode(), read_back) << asked;
        EXPECT_EQ(console.rows, read_back & 0x100 ? 50 : 25);
        EXPECT_EQ(where_x(), 1);
        EXPECT_EQ(console.text_attribute, 0x07);
    }
}

TEST(TextConsoleStart, OpenConsoleFindsTheDisplay)
{
    fresh_machine(3, 28);
    open_console();
    EXPECT_EQ(current_text_mode(), 0x103) << "a 28-row text mode counts as the 8-pixel font";

    fresh_machine(0x13, 25);
    open_console();
    EXPECT_EQ(current_text_mode(), 3) << "a graphics mode is replaced by mode 3";

    fresh_machine();
    pc_cell_memory[1] = 0x9E;  // blinking yellow on blue under the cursor
    open_console();
    EXPECT_EQ(console.normal_attribute, 0x1E);
    EXPECT_EQ(console.text_attribute, 0x1E);
}

TEST_F(TextConsole, SetTextColorKeepsTheBackground)
{
    console.text_attribute = 0x47;
    // 0x1F splits into foreground 0x0F and bit 0x10, which becomes blink 0x80; with background
    // 0x40 kept that gives 0xCF.
    set_text_colour(0x1F);
    EXPECT_EQ(console.text_attribute, 0xCF) << "foreground 15, blink on, background kept";
    set_text_colour(8);
    EXPECT_EQ(console.text_attribute, 0x48);
    set_text_colour(0);
    EXPECT_EQ(console.text_attribute, 0x40);
}

TEST_F(TextConsole, EchoStoresEveryOtherByteAndMovesOnControlCodes)
{
    set_text_colour(14);
    goto_xy(5, 3);
    for (const std::uint8_t stored :
         {std::uint8_t{0}, std::uint8_t{9}, std::uint8_t{27}, std::uint8_t{'A'}}) {
        const std::uint8_t x = where_x();
        echo_char(stored);
        EXPECT_EQ(char_at(x, 3), stored);
        EXPECT_EQ(attribute_at(x, 3), 0x0E);
        EXPECT_EQ(where_x(), x + 1);
    }
    // Four stored bytes took the cursor from column 5 to 9, so backspace lands on the 'A' in
    // column 8.
    echo_char(8);
    EXPECT_EQ(where_x(), 8);
    EXPECT_EQ(char_at(8, 3), 'A') << "backspace erases nothing";
    echo_char(7);
    EXPECT_EQ(where_x(), 8);
    EXPECT_EQ(memory_beeps, 1u);
    echo_char(10);
    EXPECT_EQ(console.cursor_y, 4);
    EXPECT_EQ(where_x(), 8);
    echo_char(13);
    EXPECT_EQ(where_x(), 1);
    echo_char(8);
    EXPECT_EQ(where_x(), 1) << "backspace in column 1 stays";
}

TEST_F(TextConsole, LastColumnOfTheLastRowScrollsAtOnce)
{
    set_text_colour(12);
    goto_xy(1, 2);
    echo_char('t');
    goto_xy(80, 25);
    echo_char('z');
    EXPECT_EQ(where_x(), 1);
    EXPECT_EQ(console.cursor_y, 25);
    EXPECT_EQ(char_at(80, 24), 'z');
    EXPECT_EQ(char_at(1, 1), 't');
    for (int x = 1; x <= 80; ++x) {
        ASSERT_EQ(char_at(x, 25), ' ');
        ASSERT_EQ(attribute_at(x, 25), 0x0C) << "the new row is blank in the text attribute";
    }
    echo_char(10);
    EXPECT_EQ(char_at(80, 23), 'z') << "a line feed on the last row scrolls too";
}

TEST_F(TextConsole, ExtendedKeyGivesZeroThenItsScanCodeWithoutWaiting)
{
    memory_type_extended(75);
    memory_type_key('q');
    EXPECT_EQ(read_key(), 0);
    // Counted after the zero is read, so the equality below shows that the scan code was already
    // held, even across a mode change.
    const unsigned waits = memory_key_waits;
    set_text_mode(0x103);
    EXPECT_EQ(read_key(), 75);
    EXPECT_EQ(memory_key_waits, waits);
    EXPECT_EQ(read_key(), 'q');
}

TEST_F(TextConsole, BreakKeyReadsAsThreeThenStopsWithCaretC)
{
    // The break keeps its place among the keys: 'a' is still delivered, 'b' is thrown away.
    memory_type_key('a');
    memory_type_break();
    memory_type_key('b');
    goto_xy(1, 1);
    EXPECT_EQ(read_key(), 'a');
    try {
        read_key();
        FAIL() << "the break stops the program";
    } catch (const MemoryProgramEnded& ended) {
        EXPECT_EQ(ended.status, 255);
    }
    EXPECT_EQ(char_at(1, 1), '^');
    EXPECT_EQ(char_at(2, 1), 'C');
    EXPECT_EQ(where_x(), 1);
    EXPECT_EQ(console.cursor_y, 2);
    EXPECT_FALSE(pc_break_pending());
    std::uint16_t entry;
    EXPECT_FALSE(pc_key_buffer_pop(entry)) << "waiting keys are discarded";
    EXPECT_EQ(memory_standard_output_length, 0u);
}

TEST_F(TextConsole, BreakIsActedOnAfterAnEcho)
{
    // No key is read here, so echo_char itself must notice the break, after storing its own
    // character.
    pc_signal_break();
    goto_xy(10, 5);
    EXPECT_THROW(echo_char('x'), MemoryProgramEnded);
    EXPECT_EQ(char_at(10, 5), 'x');
    EXPECT_EQ(char_at(11, 5), '^');
    EXPECT_EQ(char_at(12, 5), 'C');
}

TEST(TextConsoleUpCase, OnlyAsciiLettersChange)
{
    // The backquote and the brace are the neighbours of 'a' and 'z', which catches a range that is
    // one too wide.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'`', '`'}, {'{', '{'}, {130, 130}, {0, 0}, {'y', 'Y'},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(up_case(in), out) << int{in};
}

}  // namespace
