// The character set question against a terminal: what a UTF-8 and an 8-bit terminal answer, that
// the answer is read as meant, and that the question leaves the screen and the cursor as found.

#include "pc/terminal/probe/charset_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/terminal/keys/key_parser.h"
#include "support/vterm_screen.h"

namespace {

// The question asked of a terminal with the applicant's text on it and the cursor at `cursor`
// (CUP's parameters); the terminal's answer, parsed as the platform parses input.
TerminalAnswer ask(bool utf8, VtermScreen& terminal, const std::string& text, const std::string& cursor)
{
    std::string answer;
    terminal.on_answer([&](std::string_view bytes) { answer.append(bytes); });
    terminal.feed(text + "\x1b[" + cursor + "H");
    terminal.feed(charset_probe_question);

    KeyParser parser;
    key_parser_reset(parser);
    key_parser_set_cp437_input(parser, !utf8);
    const KeyParseResult result =
        key_parser_feed(parser, reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
    EXPECT_FALSE(result.has_key) << answer;
    EXPECT_EQ(result.consumed, answer.size()) << answer;
    return result.answer;
}

// The question goes on the row below the cursor (the fresh line a program starts on has nothing
// under it), or on the cursor's own at the bottom, and never on row 1.
TEST(CharsetProbe, AUtf8TerminalAnswersColumnTwoAndAnEightBitOneColumnThree)
{
    const std::string output = "\x1b[1;1Happlicant$ ls\x1b[2;1Hprompt$ ";
    const struct {
        const char* what;
        std::string text;    // the applicant's, above the cursor
        std::string cursor;  // CUP's row;column
        std::uint32_t row;   // where the question is asked, 1-based
    } places[] = {
        {"on a fresh line", output, "7;1", 8},
        {"after a prompt", output, "3;9", 4},
        {"on row 1, after a clear", "\x1b[1;1Happlicant$ ", "1;12", 2},
        {"on the bottom row", output, "24;1", 24},
    };
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8 terminal" : "8-bit terminal");
        for (const auto& place : places) {
            SCOPED_TRACE(place.what);
            VtermScreen terminal(24, 80, utf8);
            const std::vector<std::string> before = [&] {
                VtermScreen same(24, 80, utf8);
                same.feed(place.text);
                return same.lines();
            }();
            const TerminalAnswer answer = ask(utf8, terminal, place.text, place.cursor);
            ASSERT_EQ(answer.kind, TerminalAnswerKind::cursor_position);
            EXPECT_EQ(answer.parameters[0], place.row);
            EXPECT_EQ(answer.parameters[1], utf8 ? 2u : 3u);
            GlyphEncoding encoding{};
            ASSERT_TRUE(charset_probe_answer(answer, encoding));
            EXPECT_EQ(encoding, utf8 ? GlyphEncoding::utf8 : GlyphEncoding::cp437);

            // What was there stays, rows 1 and 2 included; the cells written are blank again;
            // the cursor is back.
            EXPECT_EQ(terminal.lines(), before);
            const std::size_t semicolon = place.cursor.find(';');
            EXPECT_EQ(terminal.cursor_row(), std::stoi(place.cursor.substr(0, semicolon)) - 1);
            EXPECT_EQ(terminal.cursor_column(), std::stoi(place.cursor.substr(semicolon + 1)) - 1);
        }
    }
}

TEST(CharsetProbe, OtherAnswersSayNothing)
{
    const struct {
        TerminalAnswerKind kind;
        std::uint8_t count;
        std::uint32_t row, column;
    } others[] = {
        {TerminalAnswerKind::cursor_position, 2, 2, 1},  // a terminal that drew nothing
        {TerminalAnswerKind::cursor_position, 2, 2, 4},
        {TerminalAnswerKind::cursor_position, 2, 1, 2},  // row 1 is never asked
        {TerminalAnswerKind::status_ok, 0, 0, 0},
        {TerminalAnswerKind::device_attributes, 2, 2, 2},
    };
    for (const auto& other : others) {
        TerminalAnswer answer{other.kind, 0, other.count, {other.row, other.column}};
        GlyphEncoding encoding = GlyphEncoding::utf8;
        EXPECT_FALSE(charset_probe_answer(answer, encoding)) << other.row << ";" << other.column;
    }
}

}  // namespace
