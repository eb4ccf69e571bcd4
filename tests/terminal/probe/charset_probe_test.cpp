// The character set question against a terminal: what a UTF-8 and an 8-bit terminal answer, that
// the answer is read as meant, and that the question leaves the screen and the cursor as found.

#include "pc/terminal/probe/charset_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/terminal/keys/key_parser.h"
#include "support/vterm_screen.h"

namespace {

// The question asked of a terminal with something on row 2 and the cursor elsewhere; the
// terminal's answer, parsed as the platform parses input.
TerminalAnswer ask(bool utf8, VtermScreen& terminal)
{
    std::string answer;
    terminal.on_answer([&](std::string_view bytes) { answer.append(bytes); });
    terminal.feed("\x1b[2;5Hprompt$ \x1b[7;9H");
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

TEST(CharsetProbe, AUtf8TerminalAnswersColumnTwoAndAnEightBitOneColumnThree)
{
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8 terminal" : "8-bit terminal");
        VtermScreen terminal(24, 80, utf8);
        const TerminalAnswer answer = ask(utf8, terminal);
        ASSERT_EQ(answer.kind, TerminalAnswerKind::cursor_position);
        EXPECT_EQ(answer.parameters[0], 2u);
        EXPECT_EQ(answer.parameters[1], utf8 ? 2u : 3u);
        GlyphEncoding encoding{};
        ASSERT_TRUE(charset_probe_answer(answer, encoding));
        EXPECT_EQ(encoding, utf8 ? GlyphEncoding::utf8 : GlyphEncoding::cp437);

        // What was there stays; the cells written are blank again; the cursor is back.
        EXPECT_EQ(terminal.lines()[1].substr(0, 13), "    prompt$  ");
        EXPECT_EQ(terminal.cursor_row(), 6);
        EXPECT_EQ(terminal.cursor_column(), 8);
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
        {TerminalAnswerKind::cursor_position, 2, 3, 2},  // another question's answer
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
