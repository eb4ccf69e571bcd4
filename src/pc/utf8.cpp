#include "pc/utf8.h"

namespace {

// UTF-8 lead bytes: how many continuation bytes follow and the range of the first one, which
// rules out overlong forms, surrogates and code points past U+10FFFF.
struct Utf8Lead {
    std::uint8_t first;
    std::uint8_t last;
    std::uint8_t continuation_bytes;
    std::uint8_t lower;
    std::uint8_t upper;
};

constexpr Utf8Lead utf8_leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

}  // namespace

Utf8Step utf8_start(Utf8Decoder& decoder, std::uint8_t byte)
{
    if (byte < 0x80) {
        decoder = Utf8Decoder{byte, 0, 0, 0};
        return Utf8Step::character;
    }
    for (const Utf8Lead& lead : utf8_leads) {
        if (byte >= lead.first && byte <= lead.last) {
            decoder.code_point = byte & (0x7Fu >> lead.continuation_bytes >> 1);
            decoder.remaining = lead.continuation_bytes;
            decoder.lower = lead.lower;
            decoder.upper = lead.upper;
            return Utf8Step::more;
        }
    }
    return Utf8Step::refused;
}

Utf8Step utf8_continue(Utf8Decoder& decoder, std::uint8_t byte)
{
    if (decoder.remaining == 0 || byte < decoder.lower || byte > decoder.upper) return Utf8Step::refused;
    decoder.code_point = (decoder.code_point << 6) | (byte & 0x3Fu);
    decoder.lower = 0x80;
    decoder.upper = 0xBF;
    return --decoder.remaining != 0 ? Utf8Step::more : Utf8Step::character;
}

Utf8Character decode_utf8(const char* bytes, std::size_t count)
{
    Utf8Decoder decoder{};
    if (count == 0) return {0, 0};
    Utf8Step step = utf8_start(decoder, static_cast<std::uint8_t>(bytes[0]));
    std::size_t length = 1;
    while (step == Utf8Step::more && length < count) {
        step = utf8_continue(decoder, static_cast<std::uint8_t>(bytes[length++]));
    }
    if (step != Utf8Step::character) return {0, 0};
    return {decoder.code_point, length};
}

int encode_utf8(char32_t code_point, char* out)
{
    if (code_point < 0x80) {
        out[0] = static_cast<char>(code_point);
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code_point >> 6));
        out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (code_point >> 12));
    out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
}
