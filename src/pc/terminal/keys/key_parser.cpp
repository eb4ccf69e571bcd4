#include "pc/terminal/keys/key_parser.h"

#include "pc/terminal/keys/answer_parsers.h"

#include "pc/ascii.h"
#include "pc/cp437.h"
#include "pc/keys.h"

namespace {

constexpr std::uint16_t byte_entry(std::uint8_t byte)
{
    const std::uint8_t character = byte == 0x7F ? 0x08 : byte;
    return static_cast<std::uint16_t>(pc_scan(pc_ascii_scan_codes[byte]) | character);
}

constexpr std::uint16_t escape_key_entry = byte_entry(escape_byte);

// Ctrl with a character key: the letters and @ [ \ ] ^ _ (2, 6 and - on their keys) give
// control codes 0-31 with the key's scan code; Ctrl+Space gives the space. Others give nothing.
bool ctrl_entry(std::uint8_t character, std::uint16_t& entry)
{
    character = ascii_upper(character);
    if (character == '2') character = '@';
    if (character == '6') character = '^';
    if (character == '-') character = '_';
    if (character == ' ') {
        entry = byte_entry(' ');
        return true;
    }
    if (character < 0x40 || character > 0x5F) return false;
    entry = static_cast<std::uint16_t>(pc_scan(pc_ascii_scan_codes[character]) | (character & 0x1F));
    return true;
}

// Modifier bits, as in xterm's parameter m - 1.
enum : std::uint8_t { shift = 1, alt = 2, ctrl = 4 };

// The column of a key's entries that a set of modifiers selects (keys.h says which wins).
PcKeyColumn column_for(unsigned modifiers)
{
    if (modifiers & alt) return pc_alt_column;
    if (modifiers & ctrl) return pc_ctrl_column;
    if (modifiers & shift) return pc_shift_column;
    return pc_normal_column;
}

// xterm's modifier parameter; 0 (absent) and 1 mean none. Bits above Ctrl (Meta, Super, the
// lock keys of some terminals) have no PC counterpart and are ignored.
unsigned modifier_bits(std::uint32_t parameter)
{
    return parameter == 0 ? 0 : (parameter - 1) & (shift | alt | ctrl);
}

// The keys and their entries, in the PC's key table.
using KeyName = PcKey;
using enum PcKey;

std::uint16_t key_entry(KeyName key, unsigned modifiers)
{
    return pc_keys[static_cast<std::size_t>(key)].entries[column_for(modifiers)];
}

enum Introducer : std::uint8_t { csi_introducer = 1, ss3_introducer = 2 };

// Sequences that end in a letter: CSI or SS3, optionally with 1;m (CSI) or m (SS3). Some
// letters carry a modifier of their own.
struct LetterKey {
    char final_byte;
    std::uint8_t introducers;
    KeyName key;
    std::uint8_t modifiers;
};

constexpr LetterKey letter_keys[] = {
    {'A', csi_introducer | ss3_introducer, up, 0},
    {'B', csi_introducer | ss3_introducer, down, 0},
    {'C', csi_introducer | ss3_introducer, right, 0},
    {'D', csi_introducer | ss3_introducer, left, 0},
    {'H', csi_introducer | ss3_introducer, home, 0},
    {'F', csi_introducer | ss3_introducer, end, 0},
    {'P', csi_introducer | ss3_introducer, f1, 0},
    {'Q', csi_introducer | ss3_introducer, f2, 0},
    {'R', csi_introducer | ss3_introducer, f3, 0},
    {'S', csi_introducer | ss3_introducer, f4, 0},
    {'Z', csi_introducer, tab, shift},
    // SyncTERM and the other CTerm terminals of bulletin boards, which no xterm-family key uses.
    {'K', csi_introducer, end, 0},
    {'V', csi_introducer, page_up, 0},
    {'U', csi_introducer, page_down, 0},
    {'@', csi_introducer, insert, 0},
    // rxvt: Shift with the arrows after CSI, Ctrl after SS3.
    {'a', csi_introducer, up, shift},
    {'b', csi_introducer, down, shift},
    {'c', csi_introducer, right, shift},
    {'d', csi_introducer, left, shift},
    {'a', ss3_introducer, up, ctrl},
    {'b', ss3_introducer, down, ctrl},
    {'c', ss3_introducer, right, ctrl},
    {'d', ss3_introducer, left, ctrl},
};

// CSI n ~ (xterm, Linux console, rxvt) and CSI n;m ~ (xterm). The Linux console and rxvt send
// Shift+F1-F10 as F11-F20; F11 and F12 keep those codes, 25-34 are Shift+F3-F10.
struct NumberKey {
    std::uint8_t number;
    KeyName key;
    std::uint8_t modifiers;
};

constexpr NumberKey number_keys[] = {
    {1, home, 0},    {2, insert, 0},  {3, del, 0},     {4, end, 0},      {5, page_up, 0}, {6, page_down, 0},
    {7, home, 0},    {8, end, 0},     {11, f1, 0},     {12, f2, 0},      {13, f3, 0},     {14, f4, 0},
    {15, f5, 0},     {17, f6, 0},     {18, f7, 0},     {19, f8, 0},      {20, f9, 0},     {21, f10, 0},
    {23, f11, 0},    {24, f12, 0},    {25, f3, shift}, {26, f4, shift},  {28, f5, shift}, {29, f6, shift},
    {31, f7, shift}, {32, f8, shift}, {33, f9, shift}, {34, f10, shift},
};

// The final byte of a numbered key: xterm's ~, and rxvt's Shift, Ctrl and Ctrl+Shift forms.
struct NumberFinal {
    char final_byte;
    std::uint8_t modifiers;
};

constexpr NumberFinal number_finals[] = {
    {'~', 0},
    {'$', shift},
    {'^', ctrl},
    {'@', ctrl | shift},
};

// Sequences that only their exact parameters make a key: st sends Insert and Delete outside
// keypad-transmit mode as the editing controls they stand for (insert mode on, delete character),
// where CSI P with parameters stays xterm's F1 and CSI 4 with a final byte of its own stays End.
struct ExactKey {
    std::uint8_t parameter_count;
    std::uint32_t number;
    char final_byte;
    KeyName key;
};

constexpr ExactKey exact_keys[] = {
    {1, 4, 'h', insert},
    {0, 0, 'P', del},
};

bool exact_sequence_entry(const KeyParser& parser, std::uint8_t final_byte, unsigned modifiers,
                          std::uint16_t& entry)
{
    if (parser.state != KeyParserState::csi) return false;
    for (const ExactKey& row : exact_keys) {
        if (row.final_byte == final_byte && row.parameter_count == parser.parameter_count &&
            (row.parameter_count == 0 || parser.parameters[0] == row.number)) {
            entry = key_entry(row.key, modifiers);
            return true;
        }
    }
    return false;
}

// A character key with modifiers, as CSI k;m u and CSI 27;m;k ~ report it (k a code point).
bool character_key_entry(std::uint32_t code, unsigned modifiers, std::uint16_t& entry)
{
    switch (code) {
        case 0x09:
            entry = key_entry(tab, modifiers);
            return true;
        case 0x0D:
            entry = key_entry(enter, modifiers);
            return true;
        case 0x1B:
            entry = key_entry(escape, modifiers);
            return true;
        case 0x08:
        case 0x7F:
            entry = key_entry(backspace, modifiers);
            return true;
        default:
            break;
    }
    if (code < 0x20) return false;
    if (code >= 0x80) {
        // Modifiers with a character beyond ASCII have no PC meaning; the character stays.
        entry = unicode_to_cp437(static_cast<char32_t>(code));
        return entry != 0;
    }
    auto character = static_cast<std::uint8_t>(code);
    switch (column_for(modifiers)) {
        case pc_alt_column:
            entry = pc_alt_entry(byte_entry(character));
            return true;
        case pc_ctrl_column:
            return ctrl_entry(character, entry);
        case pc_shift_column:
            character = ascii_upper(character);
            break;
        case pc_normal_column:
            break;
    }
    entry = byte_entry(character);
    return true;
}

Introducer introducer_of(const KeyParser& parser)
{
    return parser.state == KeyParserState::ss3 ? ss3_introducer : csi_introducer;
}

std::uint32_t parameter(const KeyParser& parser, std::size_t index)
{
    return parameter_or_zero(parser.parameters, parser.parameter_count, index);
}

bool letter_sequence_entry(const KeyParser& parser, std::uint8_t final_byte, unsigned modifiers,
                           std::uint16_t& entry)
{
    const Introducer introducer = introducer_of(parser);
    // CSI: none, or 1;m. SS3: none, m, or 1;m.
    std::uint32_t modifier = 0;
    if (parser.parameter_count == 2) {
        if (parameter(parser, 0) > 1) return false;
        modifier = parameter(parser, 1);
    } else if (parser.parameter_count == 1) {
        if (introducer == ss3_introducer) {
            modifier = parameter(parser, 0);
        } else if (parameter(parser, 0) > 1) {
            return false;
        }
    } else if (parser.parameter_count > 2) {
        return false;
    }
    for (const LetterKey& row : letter_keys) {
        if (row.final_byte == final_byte && (row.introducers & introducer) != 0) {
            entry = key_entry(row.key, modifiers | row.modifiers | modifier_bits(modifier));
            return true;
        }
    }
    return false;
}

bool number_sequence_entry(const KeyParser& parser, unsigned final_modifiers, unsigned modifiers,
                           std::uint16_t& entry)
{
    const std::uint32_t number = parameter(parser, 0);
    const unsigned all = modifiers | final_modifiers | modifier_bits(parameter(parser, 1));
    if (parser.parameter_count > 2) return false;
    for (const NumberKey& row : number_keys) {
        if (row.number == number) {
            entry = key_entry(row.key, all | row.modifiers);
            return true;
        }
    }
    return false;
}

// What a complete sequence means; false for one that no key sends.
bool sequence_entry(const KeyParser& parser, std::uint8_t final_byte, std::uint16_t& entry)
{
    if (parser.unrecognised || parser.overflow || parser.prefix != 0) return false;
    const unsigned modifiers = parser.alt_prefix ? alt : 0;
    const bool csi = parser.state == KeyParserState::csi;
    if (exact_sequence_entry(parser, final_byte, modifiers, entry)) return true;
    if (csi && final_byte == 'u') {
        if (parser.parameter_count == 0 || parser.parameter_count > 3) return false;
        return character_key_entry(parameter(parser, 0), modifiers | modifier_bits(parameter(parser, 1)),
                                   entry);
    }
    for (const NumberFinal& row : number_finals) {
        if (row.final_byte != final_byte) continue;
        // CSI @ without a number is CTerm's Insert; rxvt's Ctrl+Shift form always has one.
        if (final_byte == '@' && parser.parameter_count == 0) break;
        if (!csi) return false;
        if (final_byte == '~' && parameter(parser, 0) == 27 && parser.parameter_count == 3) {
            return character_key_entry(parameter(parser, 2), modifiers | modifier_bits(parameter(parser, 1)),
                                       entry);
        }
        return number_sequence_entry(parser, row.modifiers, modifiers, entry);
    }
    return letter_sequence_entry(parser, final_byte, modifiers, entry);
}

// One byte's effect. A byte that is not taken is looked at again, in the state the parser is
// then in, by the next step; such a step always gives a key, so every step makes progress.
struct Step {
    bool taken;
    bool has_key;
    std::uint16_t entry;
    TerminalAnswerKind answer;
};

constexpr Step taken_no_key{true, false, 0, TerminalAnswerKind::none};

constexpr Step taken_key(std::uint16_t entry)
{
    return {true, true, entry, TerminalAnswerKind::none};
}

constexpr Step key_before_byte(std::uint16_t entry)
{
    return {false, true, entry, TerminalAnswerKind::none};
}

constexpr Step taken_answer(TerminalAnswerKind kind)
{
    return {true, false, 0, kind};
}

// The answer that a step found, with its parts: the answer string's, or the CSI sequence's.
TerminalAnswer answer_of(const KeyParser& parser, TerminalAnswerKind kind)
{
    if (kind == TerminalAnswerKind::colour || kind == TerminalAnswerKind::cursor_style)
        return answer_string_finish(parser.answer_string);
    TerminalAnswer answer{};
    answer.kind = kind;
    answer.prefix = parser.prefix;
    answer.parameter_count = parser.parameter_count;
    for (std::size_t i = 0; i < parser.parameter_count; ++i) answer.parameters[i] = parser.parameters[i];
    return answer;
}

// The answer string ended: the parser is between keys, and the kind of answer it made, if any.
TerminalAnswerKind finish_answer_string(KeyParser& parser)
{
    parser.state = KeyParserState::ground;
    return answer_string_finish(parser.answer_string).kind;
}

void begin_sequence(KeyParser& parser, KeyParserState state, bool alt_prefix)
{
    parser.state = state;
    parser.alt_prefix = alt_prefix;
    parser.unrecognised = false;
    parser.overflow = false;
    parser.prefix = 0;
    parser.digit_count = 0;
    parser.parameter_count = 0;
    for (std::uint32_t& value : parser.parameters) value = 0;
}

Step ground_step(KeyParser& parser, std::uint8_t byte)
{
    parser.state = KeyParserState::ground;
    if (byte == escape_byte) {
        parser.state = KeyParserState::escape;
        return taken_no_key;
    }
    if (byte == 0x7F && parser.del_is_delete) return taken_key(key_entry(del, 0));
    if (byte < 0x80) return taken_key(byte_entry(byte));
    if (parser.cp437_input) return taken_key(byte);  // a character without a key of its own: scan 0
    // A lead byte begins a character; a stray continuation byte or one that UTF-8 never uses is
    // dropped.
    if (utf8_start(parser.utf8, byte) == Utf8Step::more) parser.state = KeyParserState::utf8;
    return taken_no_key;
}

Step utf8_step(KeyParser& parser, std::uint8_t byte)
{
    const Utf8Step step = utf8_continue(parser.utf8, byte);
    if (step == Utf8Step::refused) return ground_step(parser, byte);
    if (step == Utf8Step::more) return taken_no_key;
    parser.state = KeyParserState::ground;
    const std::uint8_t character = unicode_to_cp437(parser.utf8.code_point);
    return character != 0 ? taken_key(character) : taken_no_key;
}

// ESC ] or ESC P whose opening broke off: Alt+] or Alt+P, then the bytes typed after it as the
// keys they are (key_parser_feed gives them), and the byte is looked at again.
Step not_an_answer_string(KeyParser& parser)
{
    const std::uint8_t introducer = parser.state == KeyParserState::osc ? ']' : 'P';
    parser.state = KeyParserState::ground;
    parser.typed_length = answer_string_typed(parser.answer_string, parser.typed);
    parser.typed_owed = parser.typed_length;
    return key_before_byte(pc_alt_entry(byte_entry(introducer)));
}

// The next of those bytes; there is one.
std::uint16_t owed_typed_key(KeyParser& parser)
{
    return byte_entry(parser.typed[parser.typed_length - parser.typed_owed--]);
}

Step answer_string_step(KeyParser& parser, std::uint8_t byte)
{
    switch (answer_string_byte(parser.answer_string, byte)) {
        case AnswerStringByte::partial:
            return taken_no_key;
        case AnswerStringByte::escape:
            parser.state =
                parser.state == KeyParserState::osc ? KeyParserState::osc_escape : KeyParserState::dcs_escape;
            return taken_no_key;
        case AnswerStringByte::ended:
            return taken_answer(finish_answer_string(parser));
        case AnswerStringByte::not_an_answer:
            return not_an_answer_string(parser);
    }
    return taken_no_key;
}

// After an ESC inside an answer: ST ends it. ESC [ is a sequence of its own that came before any
// terminator: the answer ends there and the ESC begins that sequence, uneaten. Any other byte
// means the ESC alone ended the answer (urxvt), and the byte is looked at again.
Step answer_string_escape_step(KeyParser& parser, std::uint8_t byte)
{
    const TerminalAnswerKind answer = finish_answer_string(parser);
    if (byte == '\\') return taken_answer(answer);
    if (byte == '[') parser.state = KeyParserState::escape;
    return {false, false, 0, answer};
}

Step escape_step(KeyParser& parser, std::uint8_t byte)
{
    switch (byte) {
        case escape_byte:
            parser.state = KeyParserState::escape_escape;
            return taken_no_key;
        case '[':
            begin_sequence(parser, KeyParserState::csi, false);
            return taken_no_key;
        case 'O':
            begin_sequence(parser, KeyParserState::ss3, false);
            return taken_no_key;
        case ']':
        case 'P':
            // Only where an answer string can be due; elsewhere Alt+] and Alt+P at once.
            if (!parser.strings_due) break;
            begin_sequence(parser, byte == ']' ? KeyParserState::osc : KeyParserState::dcs, false);
            answer_string_begin(parser.answer_string, byte == ']');
            return taken_no_key;
        default:
            break;
    }
    // Alt with a character beyond ASCII: the character, without Alt.
    if (byte >= 0x80) return ground_step(parser, byte);
    parser.state = KeyParserState::ground;
    return taken_key(pc_alt_entry(byte_entry(byte)));
}

Step escape_escape_step(KeyParser& parser, std::uint8_t byte)
{
    if (byte == '[') {
        begin_sequence(parser, KeyParserState::csi, true);
        return taken_no_key;
    }
    if (byte == 'O') {
        begin_sequence(parser, KeyParserState::ss3, true);
        return taken_no_key;
    }
    parser.state = KeyParserState::escape;
    return key_before_byte(escape_key_entry);
}

bool sequence_is_empty(const KeyParser& parser)
{
    return parser.parameter_count == 0 && !parser.unrecognised && parser.prefix == 0;
}

// ESC [ or ESC O that no sequence byte follows: the first of the keys they make alone (Esc for
// an extra ESC, then Alt+[ or Alt+O). Leaves the rest pending.
std::uint16_t empty_sequence_key(KeyParser& parser)
{
    if (parser.alt_prefix) {
        parser.alt_prefix = false;
        return escape_key_entry;
    }
    const std::uint8_t introducer = parser.state == KeyParserState::ss3 ? 'O' : '[';
    parser.state = KeyParserState::ground;
    return pc_alt_entry(byte_entry(introducer));
}

void add_digit(KeyParser& parser, std::uint8_t digit)
{
    if (parser.overflow) return;  // a parameter beyond those kept
    if (parser.parameter_count == 0) parser.parameter_count = 1;
    if (parser.digit_count < 0xFF) ++parser.digit_count;
    std::uint32_t& value = parser.parameters[parser.parameter_count - 1];
    value = value * 10 + digit;
    if (value > key_parser_parameter_limit) value = key_parser_parameter_limit;
}

void next_parameter(KeyParser& parser)
{
    if (parser.parameter_count == 0) parser.parameter_count = 1;
    if (parser.parameter_count == key_parser_max_parameters) {
        // xterm's device attributes have twelve; the first ones say what is needed.
        parser.overflow = true;
        return;
    }
    ++parser.parameter_count;
}

Step sequence_step(KeyParser& parser, std::uint8_t byte)
{
    if (byte < 0x20 || byte > 0x7E) {
        // A control byte or a character ends the sequence early; it is a key of its own.
        if (sequence_is_empty(parser)) return key_before_byte(empty_sequence_key(parser));
        return ground_step(parser, byte);
    }
    if (byte >= '0' && byte <= '9') {
        if (!parser.unrecognised) add_digit(parser, static_cast<std::uint8_t>(byte - '0'));
        return taken_no_key;
    }
    if (byte == ';') {
        if (!parser.unrecognised) next_parameter(parser);
        return taken_no_key;
    }
    if (byte == '[' && parser.state == KeyParserState::csi && sequence_is_empty(parser)) {
        parser.state = KeyParserState::linux_function;
        return taken_no_key;
    }
    if ((byte == '?' || byte == '=') && parser.state == KeyParserState::csi && sequence_is_empty(parser)) {
        parser.prefix = static_cast<char>(byte);
        return taken_no_key;
    }
    if (byte >= 0x40 && !parser.unrecognised && parser.state == KeyParserState::csi) {
        const CsiSequence sequence{parser.prefix, parser.overflow, parser.digit_count, parser.parameter_count,
                                   parser.parameters};
        const TerminalAnswerKind answer = csi_answer_kind(sequence, byte);
        if (answer != TerminalAnswerKind::none) {
            // An extra ESC before an answer is the Esc key, typed just before the answer came.
            if (parser.alt_prefix) {
                parser.alt_prefix = false;
                return key_before_byte(escape_key_entry);
            }
            parser.state = KeyParserState::ground;
            return taken_answer(answer);
        }
    }
    // rxvt ends its Shift forms with $, which is otherwise an intermediate byte.
    if (byte >= 0x40 || byte == '$') {
        std::uint16_t entry = 0;
        const bool known = sequence_entry(parser, byte, entry);
        parser.state = KeyParserState::ground;
        return known ? taken_key(entry) : taken_no_key;
    }
    // Other private markers (< >), sub-parameters (:) and intermediate bytes: no key or answer
    // sends them.
    parser.unrecognised = true;
    return taken_no_key;
}

Step linux_function_step(KeyParser& parser, std::uint8_t byte)
{
    if (byte < 0x20 || byte > 0x7E) return ground_step(parser, byte);
    parser.state = KeyParserState::ground;
    if (byte < 'A' || byte > 'E') return taken_no_key;
    const auto key = static_cast<KeyName>(static_cast<int>(f1) + (byte - 'A'));
    return taken_key(key_entry(key, parser.alt_prefix ? alt : 0));
}

Step step(KeyParser& parser, std::uint8_t byte)
{
    switch (parser.state) {
        case KeyParserState::ground:
            break;
        case KeyParserState::escape:
            return escape_step(parser, byte);
        case KeyParserState::escape_escape:
            return escape_escape_step(parser, byte);
        case KeyParserState::csi:
        case KeyParserState::ss3:
            return sequence_step(parser, byte);
        case KeyParserState::linux_function:
            return linux_function_step(parser, byte);
        case KeyParserState::utf8:
            return utf8_step(parser, byte);
        case KeyParserState::osc:
        case KeyParserState::dcs:
            return answer_string_step(parser, byte);
        case KeyParserState::osc_escape:
        case KeyParserState::dcs_escape:
            return answer_string_escape_step(parser, byte);
    }
    return ground_step(parser, byte);
}

}  // namespace

void key_parser_reset(KeyParser& parser)
{
    parser = KeyParser{};
}

void key_parser_set_cp437_input(KeyParser& parser, bool cp437_input)
{
    parser.cp437_input = cp437_input;
}

void key_parser_expect_answer_strings(KeyParser& parser, bool due)
{
    parser.strings_due = due;
}

void key_parser_set_del_is_delete(KeyParser& parser, bool del_is_delete)
{
    parser.del_is_delete = del_is_delete;
}

KeyParseResult key_parser_feed(KeyParser& parser, const std::uint8_t* bytes, std::size_t count)
{
    std::size_t used = 0;
    while (used < count) {
        if (parser.typed_owed != 0) return {used, true, owed_typed_key(parser), {}};
        const Step result = step(parser, bytes[used]);
        if (result.taken) ++used;
        if (result.has_key) return {used, true, result.entry, {}};
        if (result.answer != TerminalAnswerKind::none)
            return {used, false, 0, answer_of(parser, result.answer)};
    }
    return {used, false, 0, {}};
}

bool key_parser_has_pending(const KeyParser& parser)
{
    return parser.state != KeyParserState::ground || parser.typed_owed != 0;
}

bool key_parser_timeout(KeyParser& parser, std::uint16_t& entry)
{
    if (parser.typed_owed != 0) {
        entry = owed_typed_key(parser);
        return true;
    }
    switch (parser.state) {
        case KeyParserState::ground:
            return false;
        case KeyParserState::escape:
            parser.state = KeyParserState::ground;
            entry = escape_key_entry;
            return true;
        case KeyParserState::escape_escape:
            parser.state = KeyParserState::escape;
            entry = escape_key_entry;
            return true;
        case KeyParserState::csi:
        case KeyParserState::ss3:
            if (sequence_is_empty(parser)) {
                entry = empty_sequence_key(parser);
                return true;
            }
            break;
        case KeyParserState::osc:
        case KeyParserState::dcs:
            if (!answer_string_is_opened(parser.answer_string)) {
                // ESC ] or ESC P and the start of an opening, alone: Alt+] or Alt+P, typed.
                entry = not_an_answer_string(parser).entry;
                return true;
            }
            break;
        case KeyParserState::linux_function:
        case KeyParserState::utf8:
        case KeyParserState::osc_escape:
        case KeyParserState::dcs_escape:
            break;
    }
    parser.state = KeyParserState::ground;
    return false;
}

bool key_parser_timeout_answer(KeyParser& parser, TerminalAnswer& answer)
{
    if (parser.state != KeyParserState::osc_escape && parser.state != KeyParserState::dcs_escape)
        return false;
    parser.state = KeyParserState::ground;
    answer = answer_string_finish(parser.answer_string);
    return answer.kind != TerminalAnswerKind::none;
}
