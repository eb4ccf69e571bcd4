// Feeds 200,000 random byte streams (fixed seed) through the key parser, each split over random
// reads, and prints one digest of every result: the keys, the answers, the bytes taken, and what
// the timeout makes of the rest. A change meant to leave the parser's behaviour alone leaves the
// digest as it was:
//
//     cmake --build --preset debug --target key_parser_digest && build/debug/tests/key_parser_digest
#include <cstdint>
#include <cstdio>

#include "pc/terminal/keys/key_parser.h"

namespace {
std::uint64_t state = 0x5A594B45ull;  // fixed seed
std::uint32_t next_random()
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 11);
}
std::uint64_t digest = 1469598103934665603ull;
void mix(std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        digest ^= (value >> (8 * i)) & 0xFF;
        digest *= 1099511628211ull;
    }
}
// Bytes that keys and answers are made of, more often than chance would pick them.
const std::uint8_t alphabet[] = {0x1B, 0x1B, 0x1B, '[',  '[',  'O',  '?',  '=',  ';',  ';',  '0',  '1',  '2',
                                 '3',  '5',  '6',  '9',  '~',  'A',  'B',  'C',  'D',  'H',  'F',  'P',  'Q',
                                 'R',  'S',  'n',  'c',  'Z',  'a',  'z',  '\r', '\n', '\t', 0x7F, 0x08, 0x00,
                                 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x80, 0xFF};
std::uint8_t random_byte()
{
    std::uint32_t r = next_random();
    if (r % 3 == 0) return static_cast<std::uint8_t>(r >> 8);
    return alphabet[(r >> 8) % sizeof alphabet];
}
const char* const pieces[] = {"\x1b[0n",
                              "\x1b[3n",
                              "\x1b[12;40R",
                              "\x1b[1;5R",
                              "\x1b[?62;22c",
                              "\x1b[=1;2;3;4;5;6;7;8;9c",
                              "\x1b[c",
                              "\x1b[A",
                              "\x1b[1;3D",
                              "\x1bOP",
                              "\x1b[[A",
                              "\x1b[15~",
                              "\x1b[3;5~",
                              "\x1b\x1b[A",
                              "\x1bx",
                              "\xc3\xa9",
                              "\x1b[?1;0c",
                              "\x1b[200~",
                              "\x1b[201~",
                              "\x1b[99999999999R",
                              "\x1b]4;1;rgb:aa/bb/cc\x07",
                              "\x1b]11;rgb:0000/0000/0000\x1b\\",
                              "\x1b]10;rgb:f/f/f\x1b",
                              "\x1bP1$r2 q\x1b\\",
                              "\x1bP0$r\x1b\\",
                              "\x1b[4h",
                              "\x1b[P",
                              "\x1b]",
                              "\x1bP"};
void mix_result(const KeyParseResult& result)
{
    mix(result.consumed);
    mix(result.has_key);
    mix(result.entry);
    mix(static_cast<std::uint8_t>(result.answer.kind));
    if (result.answer.kind != TerminalAnswerKind::none) {
        mix(static_cast<std::uint8_t>(result.answer.prefix));
        mix(result.answer.parameter_count);
        for (std::size_t i = 0; i < result.answer.parameter_count; ++i) mix(result.answer.parameters[i]);
    }
}
}  // namespace

int main()
{
    std::uint8_t bytes[64];
    std::uint64_t keys = 0, answers = 0;
    for (int stream = 0; stream < 200000; ++stream) {
        KeyParser parser;
        key_parser_reset(parser);
        if (next_random() % 8 == 0) key_parser_set_cp437_input(parser, true);
        // Half the streams come while an answer string is due, as at the start.
        key_parser_expect_answer_strings(parser, stream % 2 == 1);
        std::size_t length = 1 + next_random() % 48;
        for (std::size_t i = 0; i < length; ++i) {
            // Now and then a whole key or answer, so that complete sequences are common too.
            if (next_random() % 6 == 0) {
                const char* piece = pieces[next_random() % (sizeof pieces / sizeof pieces[0])];
                for (; *piece != 0 && i < length; ++piece) bytes[i++] = static_cast<std::uint8_t>(*piece);
                if (i == length) break;
            }
            bytes[i] = random_byte();
        }
        std::size_t at = 0;
        while (at < length) {
            std::size_t chunk = 1 + next_random() % (length - at);  // split over reads
            std::size_t used = 0;
            while (used < chunk) {
                KeyParseResult result = key_parser_feed(parser, bytes + at + used, chunk - used);
                mix_result(result);
                used += result.consumed;
                keys += result.has_key;
                answers += result.answer.kind != TerminalAnswerKind::none;
            }
            at += chunk;
            mix(key_parser_has_pending(parser));
        }
        TerminalAnswer answer{};
        if (key_parser_timeout_answer(parser, answer)) {
            KeyParseResult as_result{};
            as_result.answer = answer;
            mix_result(as_result);
        }
        std::uint16_t entry = 0;
        int rounds = 0;
        while (key_parser_timeout(parser, entry)) {
            mix(entry);
            ++rounds;
        }
        mix(0xFFFF0000u + static_cast<unsigned>(rounds));
        mix(key_parser_has_pending(parser));
    }
    std::printf("digest %016llx keys %llu answers %llu\n", static_cast<unsigned long long>(digest),
                static_cast<unsigned long long>(keys), static_cast<unsigned long long>(answers));
}
