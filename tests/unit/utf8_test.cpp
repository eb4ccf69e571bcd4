// The one UTF-8 decoder: the boundaries of each length, and every way bytes fail to be UTF-8.

#include "pc/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct Case {
    std::string_view bytes;
    char32_t code_point;
    std::size_t length;  // 0: not a well-formed character
};

// clang-format off
constexpr Case cases[] = {
    {"A", U'A', 1},                 {"\x7f", 0x7F, 1},
    {"\xc2\x80", 0x80, 2},          {"\xdf\xbf", 0x7FF, 2},
    {"\xe0\xa0\x80", 0x800, 3},     {"\xed\x9f\xbf", 0xD7FF, 3},    {"\xee\x80\x80", 0xE000, 3},
    {"\xef\xbf\xbf", 0xFFFF, 3},    {"\xf0\x90\x80\x80", 0x10000, 4}, {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
    {"\xc3\xa9z", 0xE9, 2},         // only the first character is taken
    {"\xc0\x81", 0, 0},             {"\xc1\xbf", 0, 0},             // overlong two-byte forms
    {"\xe0\x9f\xbf", 0, 0},         {"\xf0\x8f\xbf\xbf", 0, 0},     // overlong three- and four-byte forms
    {"\xed\xa0\x80", 0, 0},         {"\xed\xbf\xbf", 0, 0},         // surrogates
    {"\xf4\x90\x80\x80", 0, 0},     {"\xf5\x80\x80\x80", 0, 0},     // past U+10FFFF
    {"\x80", 0, 0},                 {"\xbf", 0, 0},   {"\xff", 0, 0}, // no lead byte
    {"\xe2\x82", 0, 0},             {"\xf0\x9f\x98", 0, 0},         // cut short
    {"\xe2\x28\xa1", 0, 0},         {"\xc3\xc3", 0, 0},             // a continuation that is not one
};
// clang-format on

TEST(Utf8, DecodesWellFormedCharactersAndRefusesTheRest)
{
    for (const Case& c : cases) {
        const Utf8Character decoded = decode_utf8(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(decoded.length, c.length) << testing::PrintToString(c.bytes);
        if (c.length != 0) {
            EXPECT_EQ(decoded.code_point, c.code_point) << testing::PrintToString(c.bytes);
        }
    }
}

// Byte by byte, as the keyboard takes it: a refused byte is not taken, so it can begin afresh.
TEST(Utf8, ByteByByteRefusesTheByteThatBreaksACharacter)
{
    Utf8Decoder decoder{};
    EXPECT_EQ(utf8_start(decoder, 0xE2), Utf8Step::more);
    EXPECT_EQ(utf8_continue(decoder, 0x82), Utf8Step::more);
    EXPECT_EQ(utf8_continue(decoder, 'x'), Utf8Step::refused);
    EXPECT_EQ(utf8_start(decoder, 'x'), Utf8Step::character);
    EXPECT_EQ(decoder.code_point, U'x');
    EXPECT_EQ(utf8_start(decoder, 0x80), Utf8Step::refused);
}

}  // namespace
