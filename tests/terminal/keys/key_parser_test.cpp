#include "pc/terminal/keys/key_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A PC keyboard buffer entry: scan code high, character code low.
constexpr std::uint16_t pc(unsigned scan, unsigned character = 0)
{
    return static_cast<std::uint16_t>(scan << 8 | character);
}

// Keys as "character:scan", so a failure shows the codes the way the PC tables list them.
std::string describe(const std::vector<std::uint16_t>& entries)
{
    std::string text;
    for (std::uint16_t entry : entries) {
        if (!text.empty()) text += ' ';
        text += std::to_string(entry & 0xFF) + ':' + std::to_string(entry >> 8);
    }
    return text;
}

const std::uint8_t* bytes_of(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

void take_keys(KeyParser& parser, std::string_view read, std::vector<std::uint16_t>& keys)
{
    std::size_t used = 0;
    while (used < read.size()) {
        const KeyParseResult result = key_parser_feed(parser, bytes_of(read) + used, read.size() - used);
        used += result.consumed;
        if (result.has_key) keys.push_back(result.entry);
    }
}

void drain(KeyParser& parser, std::vector<std::uint16_t>& keys)
{
    std::uint16_t entry = 0;
    while (key_parser_timeout(parser, entry)) keys.push_back(entry);
}

// Each string is one read; the quiet time after the last one lets the timeout act.
std::string keys_from_reads(const std::vector<std::string_view>& reads)
{
    KeyParser parser;
    key_parser_reset(parser);
    std::vector<std::uint16_t> keys;
    for (std::string_view read : reads) take_keys(parser, read, keys);
    drain(parser, keys);
    return describe(keys);
}

std::string keys_from(std::string_view bytes)
{
    return keys_from_reads({bytes});
}

std::string keys_byte_by_byte(std::string_view bytes)
{
    std::vector<std::string_view> reads;
    for (std::size_t i = 0; i < bytes.size(); ++i) reads.push_back(bytes.substr(i, 1));
    return keys_from_reads(reads);
}

std::string expected(std::vector<std::uint16_t> entries)
{
    return describe(entries);
}

// The PC's codes for the keys without a character (Tab's own key has character 9).
struct PcKey {
    const char* name;
    std::uint16_t codes[4];  // Normal, Shift, Ctrl, Alt
};

const PcKey pc_keys[] = {
    {"F1", {pc(59), pc(84), pc(94), pc(104)}},      {"F2", {pc(60), pc(85), pc(95), pc(105)}},
    {"F3", {pc(61), pc(86), pc(96), pc(106)}},      {"F4", {pc(62), pc(87), pc(97), pc(107)}},
    {"F5", {pc(63), pc(88), pc(98), pc(108)}},      {"F6", {pc(64), pc(89), pc(99), pc(109)}},
    {"F7", {pc(65), pc(90), pc(100), pc(110)}},     {"F8", {pc(66), pc(91), pc(101), pc(111)}},
    {"F9", {pc(67), pc(92), pc(102), pc(112)}},     {"F10", {pc(68), pc(93), pc(103), pc(113)}},
    {"F11", {pc(133), pc(135), pc(137), pc(139)}},  {"F12", {pc(134), pc(136), pc(138), pc(140)}},
    {"Home", {pc(71), pc(71), pc(119), pc(151)}},   {"Up", {pc(72), pc(72), pc(141), pc(152)}},
    {"PgUp", {pc(73), pc(73), pc(132), pc(153)}},   {"Left", {pc(75), pc(75), pc(115), pc(155)}},
    {"Right", {pc(77), pc(77), pc(116), pc(157)}},  {"End", {pc(79), pc(79), pc(117), pc(159)}},
    {"Down", {pc(80), pc(80), pc(145), pc(160)}},   {"PgDn", {pc(81), pc(81), pc(118), pc(161)}},
    {"Ins", {pc(82), pc(82), pc(146), pc(162)}},    {"Del", {pc(83), pc(83), pc(147), pc(163)}},
    {"Tab", {pc(15, 9), pc(15), pc(148), pc(165)}},
};

const char* const column_names[4] = {"Normal", "Shift", "Ctrl", "Alt"};

// What a terminal sends for each key and column; nullptr where it sends nothing of its own
// (the Linux console keeps Ctrl and Alt with the function keys for itself).
struct FamilyRow {
    const char* key;
    const char* sends[4];
};

struct Family {
    const char* name;
    std::vector<FamilyRow> rows;
};

const Family families[] = {
    {"xterm",
     {
         {"F1", {"\033OP", "\033[1;2P", "\033[1;5P", "\033[1;3P"}},
         {"F2", {"\033OQ", "\033[1;2Q", "\033[1;5Q", "\033[1;3Q"}},
         {"F3", {"\033OR", "\033[1;2R", "\033[1;5R", "\033[1;3R"}},
         {"F4", {"\033OS", "\033[1;2S", "\033[1;5S", "\033[1;3S"}},
         {"F5", {"\033[15~", "\033[15;2~", "\033[15;5~", "\033[15;3~"}},
         {"F6", {"\033[17~", "\033[17;2~", "\033[17;5~", "\033[17;3~"}},
         {"F7", {"\033[18~", "\033[18;2~", "\033[18;5~", "\033[18;3~"}},
         {"F8", {"\033[19~", "\033[19;2~", "\033[19;5~", "\033[19;3~"}},
         {"F9", {"\033[20~", "\033[20;2~", "\033[20;5~", "\033[20;3~"}},
         {"F10", {"\033[21~", "\033[21;2~", "\033[21;5~", "\033[21;3~"}},
         {"F11", {"\033[23~", "\033[23;2~", "\033[23;5~", "\033[23;3~"}},
         {"F12", {"\033[24~", "\033[24;2~", "\033[24;5~", "\033[24;3~"}},
         {"Home", {"\033[H", "\033[1;2H", "\033[1;5H", "\033[1;3H"}},
         {"Up", {"\033[A", "\033[1;2A", "\033[1;5A", "\033[1;3A"}},
         {"PgUp", {"\033[5~", "\033[5;2~", "\033[5;5~", "\033[5;3~"}},
         {"Left", {"\033[D", "\033[1;2D", "\033[1;5D", "\033[1;3D"}},
         {"Right", {"\033[C", "\033[1;2C", "\033[1;5C", "\033[1;3C"}},
         {"End", {"\033[F", "\033[1;2F", "\033[1;5F", "\033[1;3F"}},
         {"Down", {"\033[B", "\033[1;2B", "\033[1;5B", "\033[1;3B"}},
         {"PgDn", {"\033[6~", "\033[6;2~", "\033[6;5~", "\033[6;3~"}},
         {"Ins", {"\033[2~", "\033[2;2~", "\033[2;5~", "\033[2;3~"}},
         {"Del", {"\033[3~", "\033[3;2~", "\033[3;5~", "\033[3;3~"}},
         {"Tab", {"\t", "\033[Z", "\033[27;5;9~", "\033\t"}},
     }},
    {"xterm application keypad and cursor",
     {
         {"Home", {"\033OH", "\033O2H", "\033O5H", "\033O3H"}},
         {"Up", {"\033OA", "\033O2A", "\033O5A", "\033O3A"}},
         {"Left", {"\033OD", "\033O2D", "\033O5D", "\033O3D"}},
         {"Right", {"\033OC", "\033O2C", "\033O5C", "\033O3C"}},
         {"End", {"\033OF", "\033O2F", "\033O5F", "\033O3F"}},
         {"Down", {"\033OB", "\033O2B", "\033O5B", "\033O3B"}},
         {"F1", {nullptr, "\033O2P", "\033O5P", "\033O3P"}},
         {"F4", {nullptr, "\033O2S", "\033O5S", "\033O3S"}},
     }},
    {"Linux console",
     {
         {"F1", {"\033[[A", nullptr, nullptr, nullptr}},
         {"F2", {"\033[[B", nullptr, nullptr, nullptr}},
         {"F3", {"\033[[C", "\033[25~", nullptr, nullptr}},
         {"F4", {"\033[[D", "\033[26~", nullptr, nullptr}},
         {"F5", {"\033[[E", "\033[28~", nullptr, nullptr}},
         {"F6", {"\033[17~", "\033[29~", nullptr, nullptr}},
         {"F7", {"\033[18~", "\033[31~", nullptr, nullptr}},
         {"F8", {"\033[19~", "\033[32~", nullptr, nullptr}},
         {"F9", {"\033[20~", "\033[33~", nullptr, nullptr}},
         {"F10", {"\033[21~", "\033[34~", nullptr, nullptr}},
         {"F11", {"\033[23~", nullptr, nullptr, nullptr}},
         {"F12", {"\033[24~", nullptr, nullptr, nullptr}},
         {"Home", {"\033[1~", nullptr, nullptr, nullptr}},
         {"Up", {"\033[A", nullptr, nullptr, nullptr}},
         {"PgUp", {"\033[5~", nullptr, nullptr, nullptr}},
         {"Left", {"\033[D", nullptr, nullptr, nullptr}},
         {"Right", {"\033[C", nullptr, nullptr, nullptr}},
         {"End", {"\033[4~", nullptr, nullptr, nullptr}},
         {"Down", {"\033[B", nullptr, nullptr, nullptr}},
         {"PgDn", {"\033[6~", nullptr, nullptr, nullptr}},
         {"Ins", {"\033[2~", nullptr, nullptr, nullptr}},
         {"Del", {"\033[3~", nullptr, nullptr, nullptr}},
         {"Tab", {"\t", nullptr, nullptr, "\033\t"}},
     }},
    {"rxvt",
     {
         {"F1", {"\033[11~", nullptr, "\033[11^", "\033\033[11~"}},
         {"F2", {"\033[12~", nullptr, "\033[12^", "\033\033[12~"}},
         {"F3", {"\033[13~", "\033[25~", "\033[13^", "\033\033[13~"}},
         {"F4", {"\033[14~", "\033[26~", "\033[14^", "\033\033[14~"}},
         {"F5", {"\033[15~", "\033[28~", "\033[15^", "\033\033[15~"}},
         {"F6", {"\033[17~", "\033[29~", "\033[17^", "\033\033[17~"}},
         {"F7", {"\033[18~", "\033[31~", "\033[18^", "\033\033[18~"}},
         {"F8", {"\033[19~", "\033[32~", "\033[19^", "\033\033[19~"}},
         {"F9", {"\033[20~", "\033[33~", "\033[20^", "\033\033[20~"}},
         {"F10", {"\033[21~", "\033[34~", "\033[21^", "\033\033[21~"}},
         {"F11", {"\033[23~", "\033[23$", "\033[23^", "\033\033[23~"}},
         {"F12", {"\033[24~", "\033[24$", "\033[24^", "\033\033[24~"}},
         {"Home", {"\033[7~", "\033[7$", "\033[7^", "\033\033[7~"}},
         {"Up", {"\033[A", "\033[a", "\033Oa", "\033\033[A"}},
         {"PgUp", {"\033[5~", "\033[5$", "\033[5^", "\033\033[5~"}},
         {"Left", {"\033[D", "\033[d", "\033Od", "\033\033[D"}},
         {"Right", {"\033[C", "\033[c", "\033Oc", "\033\033[C"}},
         {"End", {"\033[8~", "\033[8$", "\033[8^", "\033\033[8~"}},
         {"Down", {"\033[B", "\033[b", "\033Ob", "\033\033[B"}},
         {"PgDn", {"\033[6~", "\033[6$", "\033[6^", "\033\033[6~"}},
         {"Ins", {"\033[2~", "\033[2$", "\033[2^", "\033\033[2~"}},
         {"Del", {"\033[3~", "\033[3$", "\033[3^", "\033\033[3~"}},
         {"Tab", {"\t", "\033[Z", nullptr, "\033\t"}},
     }},
    // st outside keypad-transmit mode; in it, st sends xterm's forms.
    {"st",
     {
         {"Ins", {"\033[4h", nullptr, nullptr, nullptr}},
         {"Del", {"\033[P", nullptr, nullptr, nullptr}},
     }},
    // Its Delete sends 0x7F, which stays Backspace, as every Unix terminal means it.
    {"SyncTERM",
     {
         {"F1", {"\033[11~", nullptr, nullptr, nullptr}},  {"F2", {"\033[12~", nullptr, nullptr, nullptr}},
         {"F3", {"\033[13~", nullptr, nullptr, nullptr}},  {"F4", {"\033[14~", nullptr, nullptr, nullptr}},
         {"F5", {"\033[15~", nullptr, nullptr, nullptr}},  {"F6", {"\033[17~", nullptr, nullptr, nullptr}},
         {"F7", {"\033[18~", nullptr, nullptr, nullptr}},  {"F8", {"\033[19~", nullptr, nullptr, nullptr}},
         {"F9", {"\033[20~", nullptr, nullptr, nullptr}},  {"F10", {"\033[21~", nullptr, nullptr, nullptr}},
         {"F11", {"\033[23~", nullptr, nullptr, nullptr}}, {"F12", {"\033[24~", nullptr, nullptr, nullptr}},
         {"Home", {"\033[H", nullptr, nullptr, nullptr}},  {"Up", {"\033[A", nullptr, nullptr, nullptr}},
         {"PgUp", {"\033[V", nullptr, nullptr, nullptr}},  {"Left", {"\033[D", nullptr, nullptr, nullptr}},
         {"Right", {"\033[C", nullptr, nullptr, nullptr}}, {"End", {"\033[K", nullptr, nullptr, nullptr}},
         {"Down", {"\033[B", nullptr, nullptr, nullptr}},  {"PgDn", {"\033[U", nullptr, nullptr, nullptr}},
         {"Ins", {"\033[@", nullptr, nullptr, nullptr}},   {"Tab", {"\t", "\033[Z", nullptr, nullptr}},
     }},
};

const PcKey& pc_key(const char* name)
{
    for (const PcKey& key : pc_keys) {
        if (std::strcmp(key.name, name) == 0) return key;
    }
    ADD_FAILURE() << "no PC key " << name;
    return pc_keys[0];
}

TEST(KeyParserTest, EveryTerminalFamilySendsThePcKeys)
{
    for (const Family& family : families) {
        for (const FamilyRow& row : family.rows) {
            for (int column = 0; column < 4; ++column) {
                const char* sends = row.sends[column];
                if (sends == nullptr) continue;
                SCOPED_TRACE(std::string(family.name) + " " + column_names[column] + "+" + row.key);
                const std::string want = expected({pc_key(row.key).codes[column]});
                EXPECT_EQ(keys_from(sends), want);
                EXPECT_EQ(keys_byte_by_byte(sends), want);
            }
        }
    }
}

// One table for every terminal works only while no two families send the same bytes for
// different keys.
TEST(KeyParserTest, NoSequenceStandsForTwoKeys)
{
    struct Use {
        std::string family;
        std::string key;
    };
    std::vector<std::pair<std::string, Use>> seen;
    for (const Family& family : families) {
        for (const FamilyRow& row : family.rows) {
            for (int column = 0; column < 4; ++column) {
                if (row.sends[column] == nullptr) continue;
                const std::string key = std::string(column_names[column]) + "+" + row.key;
                for (const auto& [sends, use] : seen) {
                    if (sends == row.sends[column] && use.key != key) {
                        ADD_FAILURE() << family.name << " " << key << " sends what " << use.family << " "
                                      << use.key << " sends: " << testing::PrintToString(sends);
                    }
                }
                seen.push_back({row.sends[column], Use{family.name, key}});
            }
        }
    }
}

// Forms with more than one modifier, the Linux console's and rxvt's Shift+F1/F2, and the keys
// that CSI k;m u and CSI 27;m;k ~ report.
struct SequenceCase {
    const char* what;
    std::string_view sends;
    std::uint16_t entry;
};

const SequenceCase other_sequences[] = {
    {"Shift+Alt: Alt wins", "\033[1;4A", pc(152)},
    {"Shift+Ctrl: Ctrl wins", "\033[1;6A", pc(141)},
    {"Alt+Ctrl: Alt wins", "\033[1;7D", pc(155)},
    {"all three: Alt wins", "\033[1;8P", pc(104)},
    {"Shift+Ctrl F5", "\033[15;6~", pc(98)},
    {"Ctrl+Shift+Tab", "\033[1;6Z", pc(148)},
    {"Ctrl+Shift+F3 on rxvt", "\033[25^", pc(96)},
    {"Ctrl+Shift+F1 on rxvt", "\033[11@", pc(94)},
    {"Shift+F1 on the Linux console stays F11", "\033[23~", pc(133)},
    {"Shift+F2 on the Linux console stays F12", "\033[24~", pc(134)},
    {"CSI P with a parameter stays F1", "\033[1P", pc(59)},
    {"Alt with st's Delete", "\033\033[P", pc(163)},
    {"Alt with st's Insert", "\033\033[4h", pc(162)},
    {"Caps Lock and Num Lock bits are ignored", "\033[1;197A", pc(141)},
    {"Ctrl+Tab (CSI u)", "\033[9;5u", pc(148)},
    {"Shift+Tab (CSI u)", "\033[9;2u", pc(15)},
    {"Esc (CSI u)", "\033[27u", pc(1, 27)},
    {"Alt+Esc (CSI u)", "\033[27;3u", pc(1)},
    {"Enter (CSI u)", "\033[13u", pc(28, 13)},
    {"Ctrl+Enter (CSI u)", "\033[13;5u", pc(28, 10)},
    {"Alt+Enter (CSI u)", "\033[13;3u", pc(28)},
    {"Alt+Backspace (CSI u)", "\033[127;3u", pc(14)},
    {"Ctrl+Backspace (CSI u)", "\033[127;5u", pc(14, 127)},
    {"Ctrl+a (CSI u)", "\033[97;5u", pc(30, 1)},
    {"Ctrl+Shift+a (CSI u)", "\033[97;6u", pc(30, 1)},
    {"Shift+a (CSI u)", "\033[97;2u", pc(30, 'A')},
    {"Alt+a (CSI u)", "\033[97;3u", pc(30)},
    {"Ctrl+2 (CSI u)", "\033[50;5u", pc(3)},
    {"Ctrl+[ (CSI u)", "\033[91;5u", pc(26, 27)},
    {"é with Ctrl (CSI u)", "\033[233;5u", pc(0, 130)},
    {"Alt+a (modifyOtherKeys)", "\033[27;3;97~", pc(30)},
    {"Ctrl+Shift+A (modifyOtherKeys)", "\033[27;6;65~", pc(30, 1)},
    {"Shift+Tab (modifyOtherKeys)", "\033[27;2;9~", pc(15)},
    {"Alt+1 (modifyOtherKeys)", "\033[27;3;49~", pc(120)},
};

TEST(KeyParserTest, ModifierCombinationsAndReportedKeys)
{
    for (const SequenceCase& row : other_sequences) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(keys_from(row.sends), expected({row.entry}));
        EXPECT_EQ(keys_byte_by_byte(row.sends), expected({row.entry}));
    }
}

// Single bytes, and ESC with one byte (Alt), written out as the PC's BIOS gives them.
const SequenceCase byte_cases[] = {
    {"a", "a", pc(30, 'a')},
    {"A", "A", pc(30, 'A')},
    {"1", "1", pc(2, '1')},
    {"~", "~", pc(41, '~')},
    {"space", " ", pc(57, ' ')},
    {"CR is Enter", "\r", pc(28, 13)},
    {"LF", "\n", pc(36, 10)},
    {"DEL is Backspace", "\x7f", pc(14, 8)},
    {"BS is Backspace", "\b", pc(14, 8)},
    {"Tab", "\t", pc(15, 9)},
    {"Ctrl+A", "\x01", pc(30, 1)},
    {"Ctrl+C", "\x03", pc(46, 3)},
    {"Ctrl+Z", "\x1a", pc(44, 26)},
    {"Ctrl+\\", "\x1c", pc(43, 28)},
    {"Ctrl+]", "\x1d", pc(27, 29)},
    {"Ctrl+@ is a key without a character, not the break key", {"\0", 1}, pc(3)},
    {"Alt+Q", "\033q", pc(16)},
    {"Alt+P", "\033p", pc(25)},
    {"Alt+A", "\033a", pc(30)},
    {"Alt+L", "\033l", pc(38)},
    {"Alt+Z", "\033z", pc(44)},
    {"Alt+M", "\033m", pc(50)},
    {"Alt+Shift+M is Alt+M", "\033M", pc(50)},
    {"Alt+1", "\0331", pc(120)},
    {"Alt+9", "\0339", pc(128)},
    {"Alt+0", "\0330", pc(129)},
    {"Alt+-", "\033-", pc(130)},
    {"Alt+=", "\033=", pc(131)},
    {"Alt+! is Alt+1", "\033!", pc(120)},
    {"Alt+Backspace (DEL)", "\033\x7f", pc(14)},
    {"Alt+Backspace (BS)", "\033\b", pc(14)},
    {"Alt+Tab", "\033\t", pc(165)},
    {"Alt+Enter", "\033\r", pc(28)},
    {"Alt+Ctrl+A is Alt+A", "\033\x01", pc(30)},
    {"Alt+Space keeps the space", "\033 ", pc(57, ' ')},
    {"Alt+; (enhanced keyboard)", "\033;", pc(39)},
};

TEST(KeyParserTest, BytesAndAltBytes)
{
    for (const SequenceCase& row : byte_cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(keys_from(row.sends), expected({row.entry}));
    }
}

TEST(KeyParserTest, EveryPrintableByteIsItsOwnCharacter)
{
    for (int byte = 0x20; byte < 0x7F; ++byte) {
        const std::string sends(1, static_cast<char>(byte));
        KeyParser parser;
        key_parser_reset(parser);
        const KeyParseResult result = key_parser_feed(parser, bytes_of(sends), 1);
        ASSERT_TRUE(result.has_key) << byte;
        EXPECT_EQ(result.entry & 0xFF, byte);
        EXPECT_NE(result.entry >> 8, 0) << "a scan code for " << byte;
        EXPECT_FALSE(key_parser_has_pending(parser));
    }
}

TEST(KeyParserTest, AltLettersFollowTheKeyboardRows)
{
    const std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890"};
    const unsigned first_scan[] = {16, 30, 44, 120};
    for (int row = 0; row < 4; ++row) {
        for (std::size_t i = 0; i < rows[row].size(); ++i) {
            const std::string sends = std::string("\033") + rows[row][i];
            SCOPED_TRACE(sends);
            EXPECT_EQ(keys_from(sends), expected({pc(first_scan[row] + static_cast<unsigned>(i))}));
        }
    }
}

TEST(KeyParserTest, CtrlLettersAreOneToTwentySix)
{
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (letter == 'h' || letter == 'i' || letter == 'm') continue;  // Backspace, Tab, Enter
        const std::string sends(1, static_cast<char>(letter - 'a' + 1));
        const std::string plain(1, letter);
        KeyParser parser;
        key_parser_reset(parser);
        const KeyParseResult control = key_parser_feed(parser, bytes_of(sends), 1);
        const KeyParseResult typed = key_parser_feed(parser, bytes_of(plain), 1);
        ASSERT_TRUE(control.has_key && typed.has_key);
        EXPECT_EQ(control.entry, (typed.entry & 0xFF00) | (letter - 'a' + 1)) << letter;
    }
}

TEST(KeyParserTest, LoneEscapeWaitsForTheTimeout)
{
    KeyParser parser;
    key_parser_reset(parser);
    const KeyParseResult result = key_parser_feed(parser, bytes_of("\033"), 1);
    EXPECT_EQ(result.consumed, 1U);
    EXPECT_FALSE(result.has_key);
    EXPECT_TRUE(key_parser_has_pending(parser));

    std::uint16_t entry = 0;
    ASSERT_TRUE(key_parser_timeout(parser, entry));
    EXPECT_EQ(entry, pc(1, 27));
    EXPECT_FALSE(key_parser_has_pending(parser));
    EXPECT_FALSE(key_parser_timeout(parser, entry));
}

TEST(KeyParserTest, WhatPendingBytesMakeAfterTheTimeout)
{
    struct TimeoutCase {
        const char* what;
        std::string_view sends;
        std::vector<std::uint16_t> keys;
    };
    const TimeoutCase cases[] = {
        {"two ESCs are two Esc keys", "\033\033", {pc(1, 27), pc(1, 27)}},
        {"ESC [ alone is Alt+[", "\033[", {pc(26)}},
        {"ESC O alone is Alt+O", "\033O", {pc(24)}},
        {"ESC ESC [ alone is Esc, Alt+[", "\033\033[", {pc(1, 27), pc(26)}},
        {"an incomplete sequence is dropped", "\033[1;5", {}},
        {"an incomplete Linux function key is dropped", "\033[[", {}},
        {"an incomplete character is dropped", "\xe2\x96", {}},
    };
    for (const TimeoutCase& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(keys_from(row.sends), describe(row.keys));
    }
    // The timeout ends an incomplete sequence: what comes next is typed text.
    KeyParser parser;
    key_parser_reset(parser);
    std::vector<std::uint16_t> keys;
    take_keys(parser, "\033[1;5", keys);
    drain(parser, keys);
    EXPECT_FALSE(key_parser_has_pending(parser));
    take_keys(parser, "A", keys);
    EXPECT_EQ(describe(keys), expected({pc(30, 'A')}));
}

TEST(KeyParserTest, KeysSplitAcrossReads)
{
    EXPECT_EQ(keys_from_reads({"\033", "[A"}), expected({pc(72)}));
    EXPECT_EQ(keys_from_reads({"\033[1;", "5A"}), expected({pc(141)}));
    EXPECT_EQ(keys_from_reads({"\033", "x"}), expected({pc(45)}));
    EXPECT_EQ(keys_from_reads({"a\xc3", "\xa9", "b"}), expected({pc(30, 'a'), pc(0, 130), pc(48, 'b')}));
    EXPECT_EQ(keys_from_reads({"\033\033", "[D"}), expected({pc(155)}));
    EXPECT_EQ(keys_from_reads({"\033\033", "x"}), expected({pc(1, 27), pc(45)}));
    EXPECT_EQ(keys_from_reads({"\033[", "[", "E"}), expected({pc(63)}));
}

TEST(KeyParserTest, UnknownSequencesAreConsumedWhole)
{
    const char* const unknown[] = {
        "\033[200~",          // bracketed paste, never turned on
        "\033[>41;354;0c",    // a terminal's secondary identification, never asked for
        "\033[<0;10;5M",      // a mouse report
        "\033[?0n",           // a private status that no terminal sends unasked
        "\033[00n",           // not exactly CSI 0 n
        "\033[?c",            // identification without a parameter
        "\033[99~",           // no key has that number
        "\033[1;2;3;4;5;6A",  // more parameters than any key sends
        "\033[1;2;3;4;5;6;7;8;9c",
        "\033[1:2A",  // a sub-parameter
        "\033[2 q",   // an intermediate byte
        "\033[G",     // the keypad's centre
        "\033[4l",    // insert mode off: st's Shift+Insert, which st keeps for pasting
        "\033[2h",    // a mode other than insert
        "\033[?4h",
        "\033[[Z",  // past the Linux console's F5
        "\033Ox",   // an SS3 final that no key sends
        "\033O5~",
        "\033[27;5~",   // modifyOtherKeys without its key
        "\033[1;5u",    // a control code with Ctrl
        "\033[57399u",  // a key code in Unicode's private use area
        "\033[99999999999999999999~",
    };
    for (const char* sends : unknown) {
        SCOPED_TRACE(sends + 1);
        const std::string then_z = std::string(sends) + "z";
        EXPECT_EQ(keys_from(then_z), expected({pc(44, 'z')}));
        EXPECT_EQ(keys_byte_by_byte(then_z), expected({pc(44, 'z')}));
    }
}

TEST(KeyParserTest, AControlByteEndsASequenceAndIsAKey)
{
    EXPECT_EQ(keys_from("\033[1;\x01"), expected({pc(30, 1)}));
    EXPECT_EQ(keys_from("\033[1;\033[B"), expected({pc(80)}));
    EXPECT_EQ(keys_from("\033[\r"), expected({pc(26), pc(28, 13)}));
    EXPECT_EQ(keys_from("\033O\x7f"), expected({pc(24), pc(14, 8)}));
    EXPECT_EQ(keys_from("\033\033\r"), expected({pc(1, 27), pc(28)}));
}

TEST(KeyParserTest, Utf8BecomesCodePage437)
{
    const SequenceCase cases[] = {
        {"é", "\xc3\xa9", pc(0, 130)},
        {"Ü", "\xc3\x9c", pc(0, 154)},
        {"no-break space", "\xc2\xa0", pc(0, 255)},
        {"light shade", "\xe2\x96\x91", pc(0, 176)},
        {"alpha", "\xce\xb1", pc(0, 224)},
        {"white smiling face, the picture of 0x01", "\xe2\x98\xba", pc(0, 1)},
        {"house, the picture of 0x7F", "\xe2\x8c\x82", pc(0, 0x7F)},
        {"Alt+é is é", "\033\xc3\xa9", pc(0, 130)},
    };
    for (const SequenceCase& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(keys_from(row.sends), expected({row.entry}));
        EXPECT_EQ(keys_byte_by_byte(row.sends), expected({row.entry}));
    }
}

TEST(KeyParserTest, CharactersThatCodePage437LacksAndBadUtf8AreDropped)
{
    const char* const dropped[] = {
        "\xe2\x82\xac",      // the euro sign
        "\xf0\x9f\x98\x80",  // an emoji
        "\xc2\x85",          // a C1 control
        "\x80",              // a continuation byte on its own
        "\xc1\x81",          // 'A' written overlong
        "\xe0\x80\xaf",      // '/' written overlong
        "\xed\xa0\x80",      // a surrogate
        "\xf4\x90\x80\x80",  // past U+10FFFF
        "\xff",
    };
    for (const char* sends : dropped) {
        SCOPED_TRACE(testing::PrintToString(std::string(sends)));
        EXPECT_EQ(keys_from(std::string(sends) + "z"), expected({pc(44, 'z')}));
    }
    // A character cut short by a byte that cannot continue it gives way to that byte.
    EXPECT_EQ(keys_from("\xc3"
                        "a"),
              expected({pc(30, 'a')}));
    EXPECT_EQ(keys_from("\xe2\x96\033[A"), expected({pc(72)}));
}

// An 8-bit terminal of the bulletin-board kind types the PC's own bytes: each byte from 0x80 up
// is that character, C1 range included (0x82 is é, 0x9B ¢), and keys and answers still parse.
TEST(KeyParserTest, Cp437InputTakesEveryHighByteAsItsCharacter)
{
    KeyParser parser;
    key_parser_reset(parser);
    key_parser_set_cp437_input(parser, true);
    std::vector<std::uint16_t> keys;
    take_keys(parser,
              "Ren\x82\x82\x9b\xff\xc3\xa9\033\x82\033[A\033[2;3R"
              "z",
              keys);
    drain(parser, keys);
    EXPECT_EQ(describe(keys),
              expected({pc(19, 'R'), pc(18, 'e'), pc(49, 'n'), pc(0, 0x82), pc(0, 0x82), pc(0, 0x9B),
                        pc(0, 0xFF), pc(0, 0xC3), pc(0, 0xA9), pc(0, 0x82), pc(72), pc(44, 'z')}));

    // Back to UTF-8: the same bytes are one é, and a lone 0x82 is dropped again.
    key_parser_set_cp437_input(parser, false);
    keys.clear();
    take_keys(parser, "\xc3\xa9\x82z", keys);
    EXPECT_EQ(describe(keys), expected({pc(0, 130), pc(44, 'z')}));
}

TEST(KeyParserTest, TheCallerTakesOneKeyAtATime)
{
    KeyParser parser;
    key_parser_reset(parser);
    const std::string_view input = "a\033[Ab\033[\r";
    struct Step {
        std::size_t consumed;
        std::uint16_t entry;
    };
    // Alt+[ is known only when Enter arrives, which stays for the next call.
    const Step steps[] = {{1, pc(30, 'a')}, {3, pc(72)}, {1, pc(48, 'b')}, {2, pc(26)}, {1, pc(28, 13)}};
    std::size_t used = 0;
    for (const Step& want : steps) {
        const KeyParseResult result = key_parser_feed(parser, bytes_of(input) + used, input.size() - used);
        ASSERT_TRUE(result.has_key);
        EXPECT_EQ(result.consumed, want.consumed);
        EXPECT_EQ(describe({result.entry}), describe({want.entry}));
        used += result.consumed;
    }
    EXPECT_EQ(used, input.size());
    EXPECT_FALSE(key_parser_has_pending(parser));
    const KeyParseResult none = key_parser_feed(parser, bytes_of(input), 0);
    EXPECT_EQ(none.consumed, 0U);
    EXPECT_FALSE(none.has_key);
}

// Keys and answers from reads; an empty read stands for a quiet spell, in which the timeout acts.
struct Heard {
    std::vector<std::uint16_t> keys;
    std::string answers;
};

void note_answer(const TerminalAnswer& answer, Heard& heard)
{
    if (answer.kind == TerminalAnswerKind::none) return;
    static const char* const names[] = {"none", "ok", "fault", "position", "attributes", "colour", "cursor"};
    if (!heard.answers.empty()) heard.answers += ' ';
    heard.answers += names[static_cast<int>(answer.kind)];
    if (answer.prefix != 0) heard.answers += answer.prefix;
    for (std::size_t i = 0; i < answer.parameter_count; ++i) {
        heard.answers += (i == 0 ? ':' : ';') + std::to_string(answer.parameters[i]);
    }
}

void take(KeyParser& parser, std::string_view read, Heard& heard)
{
    std::size_t used = 0;
    while (used < read.size()) {
        const KeyParseResult result = key_parser_feed(parser, bytes_of(read) + used, read.size() - used);
        used += result.consumed;
        if (result.has_key) {
            EXPECT_EQ(result.answer.kind, TerminalAnswerKind::none);
            heard.keys.push_back(result.entry);
        }
        note_answer(result.answer, heard);
    }
}

// A quiet spell: an answer that a lone ESC ended, then the keys of what is pending.
void drain_quiet(KeyParser& parser, Heard& heard)
{
    TerminalAnswer answer;
    if (key_parser_timeout_answer(parser, answer)) note_answer(answer, heard);
    drain(parser, heard.keys);
}

// strings_due: the platform has asked something that an OSC or DCS string answers.
Heard heard_from_reads(const std::vector<std::string_view>& reads, bool strings_due = false)
{
    KeyParser parser;
    key_parser_reset(parser);
    key_parser_expect_answer_strings(parser, strings_due);
    Heard heard;
    for (std::string_view read : reads) {
        if (read.empty()) {
            drain_quiet(parser, heard);
        } else {
            take(parser, read, heard);
        }
    }
    drain_quiet(parser, heard);
    return heard;
}

// Reads that carry answers among keys: the answers heard, and the keys around them.
struct AnswerCase {
    const char* what;
    std::vector<std::string_view> reads;
    std::string answers;
    std::vector<std::uint16_t> keys;
};

void expect_heard(const AnswerCase& row, const std::vector<std::string_view>& reads, bool strings_due = false)
{
    const Heard heard = heard_from_reads(reads, strings_due);
    EXPECT_EQ(heard.answers, row.answers);
    EXPECT_EQ(describe(heard.keys), describe(row.keys));
}

TEST(KeyParserTest, TerminalAnswersAreTakenOutAndNeverKeys)
{
    const AnswerCase cases[] = {
        {"device status ok", {"\033[0n"}, "ok:0", {}},
        {"device status fault", {"\033[3n"}, "fault:3", {}},
        {"cursor position", {"\033[12;40R"}, "position:12;40", {}},
        {"cursor position on row 2", {"\033[2;1R"}, "position:2;1", {}},
        {"CSI 1;5 R stays Ctrl+F3", {"\033[1;5R"}, "", {pc(96)}},
        {"primary device attributes", {"\033[?62;22c"}, "attributes?:62;22", {}},
        {"SyncTERM's device attributes",
         {"\033[=67;84;101;114;109;1;324c"},
         "attributes=:67;84;101;114;109;1;324",
         {}},
        {"eight parameters", {"\033[?1;2;3;4;5;6;7;8c"}, "attributes?:1;2;3;4;5;6;7;8", {}},
        {"a bare CSI c stays Shift+Right on rxvt", {"\033[c"}, "", {pc(77)}},
        {"between two keys", {"a\033[0nb"}, "ok:0", {pc(30, 'a'), pc(48, 'b')}},
        {"split across reads", {"a\033", "[", "0", "n", "b"}, "ok:0", {pc(30, 'a'), pc(48, 'b')}},
        {"two answers in a row", {"\033[0n\033[0", "n\033[5;7R"}, "ok:0 ok:0 position:5;7", {}},
        {"inside a pasted application",
         {"Ada Lovelace\r12 St\033[0n James's Square\r\033[0nLondon\r"},
         "ok:0 ok:0",
         {pc(30, 'A'), pc(32, 'd'), pc(30, 'a'), pc(57, ' '),  pc(38, 'L'), pc(24, 'o'), pc(47, 'v'),
          pc(18, 'e'), pc(38, 'l'), pc(30, 'a'), pc(46, 'c'),  pc(18, 'e'), pc(28, 13),  pc(2, '1'),
          pc(3, '2'),  pc(57, ' '), pc(31, 'S'), pc(20, 't'),  pc(57, ' '), pc(36, 'J'), pc(30, 'a'),
          pc(50, 'm'), pc(18, 'e'), pc(31, 's'), pc(40, '\''), pc(31, 's'), pc(57, ' '), pc(31, 'S'),
          pc(16, 'q'), pc(22, 'u'), pc(30, 'a'), pc(19, 'r'),  pc(18, 'e'), pc(28, 13),  pc(38, 'L'),
          pc(24, 'o'), pc(49, 'n'), pc(32, 'd'), pc(24, 'o'),  pc(49, 'n'), pc(28, 13)}},
        {"xterm's twelve device attributes",
         {"\033[?64;1;2;6;9;15;16;17;18;21;22;28c"},
         "attributes?:64;1;2;6;9;15;16;17",
         {}},
        {"after a typed Esc, before its timeout", {"\033", "\033[0n"}, "ok:0", {pc(1, 27)}},
        {"after a typed Esc's timeout", {"\033", "", "\033[0n"}, "ok:0", {pc(1, 27)}},
        {"long after the last key", {"x", "", "", "\033[0n", "", "y"}, "ok:0", {pc(45, 'x'), pc(21, 'y')}},
    };
    for (const AnswerCase& row : cases) {
        SCOPED_TRACE(row.what);
        expect_heard(row, row.reads);
        std::string whole;
        bool quiet = false;
        for (std::string_view read : row.reads) {
            whole += read;
            quiet = quiet || read.empty();
        }
        if (quiet) continue;
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < whole.size(); ++i) bytes.push_back(std::string_view(whole).substr(i, 1));
        SCOPED_TRACE("byte by byte");
        expect_heard(row, bytes);
    }
}

// The colour and cursor-shape answers (OSC 4, 10, 11 and DECRQSS) in the forms terminals send.
// Colours come out as the OSC number, the index, then red, green, blue in 16 bits.
TEST(KeyParserTest, ColourAndSettingAnswersAreTakenOutAndNeverKeys)
{
    const AnswerCase cases[] = {
        {"four digits, ended by BEL", {"\033]4;1;rgb:cdcd/0000/0000\007"}, "colour]:4;1;52685;0;0", {}},
        {"two digits, ended by ST", {"\033]4;15;rgb:ff/ee/00\033\\"}, "colour]:4;15;65535;61166;0", {}},
        {"one and three digits", {"\033]4;7;rgb:c/800/fff\007"}, "colour]:4;7;52428;32776;65535", {}},
        {"urxvt's lone ESC, then the fence",
         {"\033]4;0;rgb:0000/0000/0000\033\033[?62c"},
         "colour]:4;0;0;0;0 attributes?:62",
         {}},
        {"urxvt's lone ESC as the last byte", {"\033]4;2;rgb:00/aa/00\033", ""}, "colour]:4;2;0;43690;0", {}},
        {"tmux leaves out the index",
         {"\033]4;rgb:1111/2222/3333\033\\"},
         "colour]:4;4294967295;4369;8738;13107",
         {}},
        {"default background",
         {"\033]11;rgb:ffff/ffff/ffff\033\\"},
         "colour]:11;4294967295;65535;65535;65535",
         {}},
        {"split across reads, between keys",
         {"a\033", "]4;3;rgb:ab", "ab/cd", "cd/efef\033", "\\b"},
         "colour]:4;3;43947;52685;61423",
         {pc(30, 'a'), pc(48, 'b')}},
        {"GNU screen's own fence and position, then xterm's default background through it",
         {"\033[?1;2c\033[2;2R", "\033]11;rgb:ffff/ffff/ffff\033\\"},
         "attributes?:1;2 position:2;2 colour]:11;4294967295;65535;65535;65535",
         {}},
        {"a cursor shape", {"\033P1$r2 q\033\\"}, "cursorP:1;2", {}},
        {"a question not known", {"\033P0$r\033\\"}, "cursorP:0", {}},
        {"sixteen colours in one answer are dropped",
         {"\033]4;0;rgb:0/0/0;1;rgb:a/0/0\007x"},
         "",
         {pc(45, 'x')}},
        {"a colour in another form is dropped", {"\033]4;1;rgba:1/2/3/4\033\\x"}, "", {pc(45, 'x')}},
        {"an answer cut short by the next one's ESC [", {"\033]4;1;rgb:cd\033[0nx"}, "ok:0", {pc(45, 'x')}},
        {"urxvt's lone ESC before the next answer's ESC [",
         {"\033]4;1;rgb:cd/00/00\033[0n"},
         "colour]:4;1;52685;0;0 ok:0",
         {}},
        {"urxvt's lone ESC, then typing",
         {"\033]4;1;rgb:cd/00/00\033", "x"},
         "colour]:4;1;52685;0;0",
         {pc(45, 'x')}},
    };
    for (const AnswerCase& row : cases) {
        SCOPED_TRACE(row.what);
        expect_heard(row, row.reads, true);
    }
}

// Alt+] and Alt+P typed, with digits after them, between the terminal's answers: the keys they
// are, whether an answer string is due or not, and the answers around them still answers.
TEST(KeyParserTest, AltBracketAndAltPWithDigitsAreTheKeysTyped)
{
    constexpr std::uint16_t alt_bracket = pc(27), alt_p = pc(25);
    const std::vector<std::uint16_t> leeds = {pc(38, 'L'), pc(18, 'e'), pc(18, 'e'),
                                              pc(32, 'd'), pc(31, 's'), pc(28, 13)};
    const auto then = [](std::vector<std::uint16_t> keys, const std::vector<std::uint16_t>& more) {
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    };
    const AnswerCase cases[] = {
        {"Alt+] 1 in the Town field", {"\033]1Leeds\r"}, "", then({alt_bracket, pc(2, '1')}, leeds)},
        {"Alt+] 1, the status answer, then the typing",
         {"\033]1", "\033[0n", "Leeds\r"},
         "ok:0",
         then({alt_bracket, pc(2, '1')}, leeds)},
        {"Alt+P 1 before a status answer", {"\033P1\033[0n"}, "ok:0", {alt_p, pc(2, '1')}},
        {"Alt+] 4 before a status answer",
         {"\033]4\033[0nx"},
         "ok:0",
         {alt_bracket, pc(5, '4'), pc(45, 'x')}},
        {"Alt+] 1 1 and nothing more", {"\033]11", ""}, "", {alt_bracket, pc(2, '1'), pc(2, '1')}},
        {"Alt+P 0 and nothing more", {"\033P0", ""}, "", {alt_p, pc(11, '0')}},
        {"Alt+] 1 2, letters, Enter",
         {"\033]12ab\rc"},
         "",
         {alt_bracket, pc(2, '1'), pc(3, '2'), pc(30, 'a'), pc(48, 'b'), pc(28, 13), pc(46, 'c')}},
        {"Alt+] and Alt+P before letters",
         {"\033]x\033Pq"},
         "",
         {alt_bracket, pc(45, 'x'), alt_p, pc(16, 'q')}},
        {"Alt+] alone", {"\033]", ""}, "", {alt_bracket}},
        {"Alt+] 1 then Esc", {"\033]1\033", ""}, "", {alt_bracket, pc(2, '1'), pc(1, 27)}},
    };
    for (const bool due : {false, true}) {
        SCOPED_TRACE(due ? "an answer string due" : "no answer string due");
        for (const AnswerCase& row : cases) {
            SCOPED_TRACE(row.what);
            expect_heard(row, row.reads, due);
        }
    }
    // Where none is due, even an answer's opening is typing.
    const AnswerCase opening = {"ESC ] 4 ;", {"\033]4;"}, "", {alt_bracket, pc(5, '4'), pc(39, ';')}};
    expect_heard(opening, opening.reads, false);
}

// A CTerm's Delete key sends DEL and its Backspace BS; xterm's family sends DEL for Backspace.
TEST(KeyParserTest, DelIsDeleteOnACtermAndBackspaceElsewhere)
{
    for (const bool cterm : {false, true}) {
        KeyParser parser;
        key_parser_reset(parser);
        key_parser_set_del_is_delete(parser, cterm);
        std::vector<std::uint16_t> keys;
        take_keys(parser, "\x7f\x08", keys);
        EXPECT_EQ(describe(keys), expected({cterm ? pc(83) : pc(14, 8), pc(14, 8)}))
            << (cterm ? "CTerm" : "xterm");
    }
}

}  // namespace
