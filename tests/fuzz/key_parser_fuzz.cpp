// Arbitrary terminal input, in arbitrary reads, through the key parser the way the terminal
// platform drives it: a read is handed over only while the PC buffer has room, the rest waits
// for the next turn, and a quiet spell calls the timeout. The same bytes given in one piece
// between the same quiet spells, and byte by byte, must give the same keys.
//
// Terminal answers come out in the same order, never as keys.
//
// An input whose first byte is 0 is instead a script of typed keys and the terminal's answers,
// interleaved, all made of known pieces and cut into reads at random, while an answer string is
// due: exactly the keys typed must come out, in order, and every answer as an answer.
//
// Input layout: a control byte, then the read it describes, over and over. The control byte's
// low 4 bits are the read's length, bits 4-6 how many keys the PC buffer takes this turn (7: any
// number), bit 7 a quiet spell after the read.

#include "pc/terminal/keys/key_parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void check_bounded(const KeyParser& parser)
{
    check(parser.state <= KeyParserState::dcs_escape);
    check(parser.parameter_count <= key_parser_max_parameters);
    for (std::uint32_t value : parser.parameters) check(value <= key_parser_parameter_limit);
    for (std::uint32_t value : parser.answer_string.parameters)
        check(value <= key_parser_parameter_limit || value == colour_answer_no_index);
    check(parser.answer_string.length <= 64 && parser.answer_string.channel <= 2);
    check(parser.answer_string.opening_length <= answer_string_typed_max);
    check(parser.typed_owed <= parser.typed_length && parser.typed_length <= answer_string_typed_max);
    check(parser.utf8.remaining <= 3);
}

void check_key(std::uint16_t entry)
{
    // Never the break key's own entry, so never a key without character and scan code.
    check(entry != 0);
}

// Keys are their entries; an answer is marked above them by its kind and parameter count.
std::uint32_t answer_event(const TerminalAnswer& answer)
{
    check(answer.kind <= TerminalAnswerKind::cursor_style);
    check(answer.parameter_count <= terminal_answer_max_parameters);
    check(answer.prefix == 0 || answer.prefix == '?' || answer.prefix == '=' || answer.prefix == ']' ||
          answer.prefix == 'P');
    return 0x10000u | static_cast<std::uint32_t>(answer.kind) << 8 | answer.parameter_count;
}

// Feeds one read, taking at most room keys (room < 0: any number); returns the bytes taken.
std::size_t feed(KeyParser& parser, const std::uint8_t* bytes, std::size_t count, int room,
                 std::vector<std::uint32_t>& keys)
{
    std::size_t used = 0;
    while (used < count && room != 0) {
        const KeyParseResult result = key_parser_feed(parser, bytes + used, count - used);
        check(result.consumed <= count - used);
        const bool answer = result.answer.kind != TerminalAnswerKind::none;
        check(!(answer && result.has_key));
        check(result.has_key || answer || result.consumed == count - used);
        // An answer that a lone ESC ended comes out before the next byte is taken.
        check(result.has_key || answer || result.consumed > 0);
        check_bounded(parser);
        used += result.consumed;
        if (result.has_key) {
            check_key(result.entry);
            keys.push_back(result.entry);
            if (room > 0) --room;
        }
        if (answer) keys.push_back(answer_event(result.answer));
    }
    return used;
}

void quiet_spell(KeyParser& parser, std::vector<std::uint32_t>& keys)
{
    TerminalAnswer answer;
    if (key_parser_timeout_answer(parser, answer)) keys.push_back(answer_event(answer));
    std::uint16_t entry = 0;
    int calls = 0;
    while (key_parser_timeout(parser, entry)) {
        check_key(entry);
        keys.push_back(entry);
        check(++calls <= 3);
        check_bounded(parser);
    }
    check(!key_parser_has_pending(parser));
    check_bounded(parser);
}

// Keys as typed, with the entries they give. None holds ; or $ (so nothing typed after Alt+] or
// Alt+P spells an answer's opening), [ or \\ (which after urxvt's lone ESC would be a sequence or
// ST), or a lone ESC (whose meaning waits for time).
struct Piece {
    const char* bytes;
    std::uint16_t entries[3];
};

constexpr Piece typed_keys[] = {
    {"a", {0x1E61}},
    {"L", {0x2600 | 'L'}},
    {"1", {0x0231}},
    {"4", {0x0534}},
    {"0", {0x0B30}},
    {"\r", {0x1C0D}},
    {"\t", {0x0F09}},
    {"\x7f", {0x0E08}},
    {"\x1b[A", {0x4800}},
    {"\x1b[3~", {0x5300}},
    {"\x1bOP", {0x3B00}},
    {"\x1b]", {0x1B00}},
    {"\x1bP", {0x1900}},
    {"\x1b]1", {0x1B00, 0x0231}},
    {"\x1b]11", {0x1B00, 0x0231, 0x0231}},
    {"\x1b]4", {0x1B00, 0x0534}},
    {"\x1bP1", {0x1900, 0x0231}},
    {"\x1bP0", {0x1900, 0x0B30}},
    {"\xc3\xa9", {0x0082}},
};

// The terminal's answers to the platform's questions, in the forms terminals send them.
constexpr const char* answers[] = {
    "\x1b[0n",
    "\x1b[12;40R",
    "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
    "\x1b[=67;84;101;114;109;1;326c",
    "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\",
    "\x1b]4;2;rgb:00/cd/00\x07",
    "\x1b]4;3;rgb:cdcd/cdcd/0000\x1b",  // urxvt's lone ESC
    "\x1b]4;rgb:1111/2222/3333\x1b\\",  // tmux, without the index
    "\x1b]10;rgb:aaaa/aaaa/aaaa\x1b\\",
    "\x1b]11;rgb:0/0/0\x07",
    "\x1bP1$r2 q\x1b\\",
    "\x1bP0$r\x1b\\",
};

int script_of_keys_and_answers(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> stream;
    std::vector<std::uint32_t> expected;
    std::size_t at = 0;
    for (; at < size && data[at] != 0xFF; ++at) {
        const std::uint8_t choice = data[at];
        if ((choice & 0x80) != 0) {
            const char* answer = answers[(choice & 0x7F) % std::size(answers)];
            for (const char* byte = answer; *byte != 0; ++byte)
                stream.push_back(static_cast<std::uint8_t>(*byte));
            expected.push_back(0x10000u);
        } else {
            const Piece& key = typed_keys[choice % std::size(typed_keys)];
            for (const char* byte = key.bytes; *byte != 0; ++byte)
                stream.push_back(static_cast<std::uint8_t>(*byte));
            for (const std::uint16_t entry : key.entries) {
                if (entry != 0) expected.push_back(entry);
            }
        }
    }
    // The rest of the input cuts the stream into reads and fills the buffer.
    std::vector<std::uint32_t> heard;
    KeyParser parser;
    key_parser_reset(parser);
    key_parser_expect_answer_strings(parser, true);
    std::size_t handed_over = 0;
    while (handed_over < stream.size()) {
        std::size_t length = stream.size() - handed_over;
        int room = -1;
        if (++at < size) {
            length = std::min<std::size_t>(length, 1 + data[at] % 16);
            room = data[at] >> 4 & 7;
            if (room == 7) room = -1;
        }
        const std::size_t used = feed(parser, stream.data() + handed_over, length, room, heard);
        handed_over += used;
    }
    quiet_spell(parser, heard);
    for (std::uint32_t& event : heard) {
        if (event >= 0x10000u) event = 0x10000u;
    }
    check(heard == expected);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192) return 0;
    if (size > 0 && data[0] == 0) return script_of_keys_and_answers(data + 1, size - 1);

    // The platform's run: reads, a buffer that fills, bytes waiting on its side.
    std::vector<std::uint8_t> stream;  // every byte read, in order
    std::vector<std::size_t> spells;   // the stream offsets at which a quiet spell came
    std::vector<std::uint32_t> platform_keys;
    // An odd-sized input is typed by an 8-bit terminal (code page 437 bytes), an even one in UTF-8.
    const bool cp437_input = size % 2 == 1;
    // Half the inputs come while an answer string is due, as at the start.
    const bool strings_due = size / 2 % 2 == 1;
    KeyParser parser;
    key_parser_reset(parser);
    key_parser_set_cp437_input(parser, cp437_input);
    key_parser_expect_answer_strings(parser, strings_due);
    std::size_t handed_over = 0;  // stream bytes the parser has taken
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t control = data[at++];
        std::size_t length = control & 0x0F;
        if (length > size - at) length = size - at;
        stream.insert(stream.end(), data + at, data + at + length);
        at += length;
        const int room = (control >> 4 & 7) == 7 ? -1 : control >> 4 & 7;
        handed_over +=
            feed(parser, stream.data() + handed_over, stream.size() - handed_over, room, platform_keys);
        // No quiet spell while bytes wait on the platform's side: it has input to give.
        if ((control & 0x80) != 0 && handed_over == stream.size()) {
            spells.push_back(handed_over);
            quiet_spell(parser, platform_keys);
        }
    }
    handed_over += feed(parser, stream.data() + handed_over, stream.size() - handed_over, -1, platform_keys);
    check(handed_over == stream.size());
    spells.push_back(stream.size());
    quiet_spell(parser, platform_keys);

    // The same stream in one piece between the spells, and byte by byte.
    for (bool byte_by_byte : {false, true}) {
        std::vector<std::uint32_t> keys;
        KeyParser again;
        key_parser_reset(again);
        key_parser_set_cp437_input(again, cp437_input);
        key_parser_expect_answer_strings(again, strings_due);
        std::size_t from = 0;
        for (std::size_t spell : spells) {
            if (byte_by_byte) {
                for (; from < spell; ++from) feed(again, stream.data() + from, 1, -1, keys);
            } else {
                feed(again, stream.data() + from, spell - from, -1, keys);
                from = spell;
            }
            quiet_spell(again, keys);
        }
        check(keys == platform_keys);
    }
    return 0;
}
