#include "pc/terminal/probe/cterm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "pc/terminal/keys/key_parser.h"

namespace {

// The answer the key parser makes of a terminal's bytes.
TerminalAnswer answer_of(std::string_view bytes)
{
    KeyParser parser;
    key_parser_reset(parser);
    const KeyParseResult result =
        key_parser_feed(parser, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(result.consumed, bytes.size());
    return result.answer;
}

TEST(CtermTest, OnlyACtermDeviceAttributesAnswerNamesOne)
{
    const struct {
        const char* what;
        std::string_view sends;
        bool cterm;
    } cases[] = {
        {"SyncTERM 1.1", "\033[=67;84;101;114;109;1;316c", true},
        {"CTerm without a version", "\033[=67;84;101;114;109c", true},
        {"xterm", "\033[?1;2c", false},
        {"VT220 with its features", "\033[?62;1;6;9;15;22c", false},
        {"CTerm's numbers behind '?'", "\033[?67;84;101;114;109;1;316c", false},
        {"cut short", "\033[=67;84;101;114c", false},
        {"another name", "\033[=67;84;101;114;110;1;0c", false},
        {"a cursor position", "\033[67;84R", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const TerminalAnswer answer = answer_of(row.sends);
        EXPECT_NE(answer.kind, TerminalAnswerKind::none);
        EXPECT_EQ(answer_names_cterm(answer), row.cterm);
    }
}

}  // namespace
