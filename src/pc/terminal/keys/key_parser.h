#pragma once

// The keyboard of the terminal platform: the bytes read from the line (the controlling terminal,
// or a board's socket once telnet's commands are out) become PC keyboard buffer entries (low byte
// the character code, high byte the PC scan code, as the BIOS stores them).
//
// The parser is pure and has a fixed-size state; a key's bytes may arrive split over any number
// of reads. The caller hands it what it has read and takes one key or answer per call, so it can
// stop as soon as it has no room for keys and hand over the rest of the bytes later, as the loop
// (terminal_loop.cpp) does with its queue of keys on their way to the PC's buffer:
//
//     std::size_t used = 0;
//     while (used < input_length && key_count < key_capacity) {
//         const KeyParseResult result = key_parser_feed(parser, input + used, input_length - used);
//         used += result.consumed;
//         if (result.has_key) keys[key_count++] = result.entry;
//         if (result.answer.kind != TerminalAnswerKind::none) take_answer(result.answer);
//     }
//
// The terminal's answers to the platform's questions (terminal_answer.h) come out the same way,
// one per call, and never as a key, wherever they fall: between keys, inside a paste, split
// across reads.
//
// A lone ESC stays pending, since it may begin a sequence; so does an incomplete sequence or
// character. When no byte has come for 50 ms the caller asks key_parser_timeout_answer() whether
// an answer ended with the last byte (urxvt ends OSC with a lone ESC), then key_parser_timeout()
// for what the pending bytes mean on their own (ESC is the Esc key), until it returns false.
// While the platform has questions out it lets pending bytes wait longer than 50 ms (an answer
// split across reads, even right after its ESC), so that an answer's tail never becomes keys.
//
// ESC ] and ESC P are Alt+] and Alt+P, unless the platform has asked a question that an OSC or
// DCS string answers (key_parser_expect_answer_strings) and the bytes after them open such an
// answer: 4 ; or 10 ; or 11 ; after ESC ], 0 $ or 1 $ after ESC P. Until the opening is whole,
// any other byte shows that it was typing: Alt+] or Alt+P comes out, then the bytes typed after
// it as the keys they are, then the byte itself, so that Alt+] 1 typed in a field is never lost
// and never swallows what follows. An opened answer ends on its terminators alone: BEL, ST, or an
// ESC followed by anything else (urxvt ends with a lone ESC), where the ESC of a sequence that
// comes next (ESC [) begins that sequence and is not eaten.
//
// Characters with a code get the scan code of their key on a US keyboard ('a' is 0x1E61,
// Enter 0x1C0D); keys without one give character 0 and their scan code (the left arrow 0x4B00).
// No key ever gives entry 0x0000, which is the break key's own.

#include <cstddef>
#include <cstdint>

#include "pc/terminal/keys/answer_parsers.h"
#include "pc/terminal/keys/terminal_answer.h"
#include "pc/utf8.h"

// Keys use at most three parameters; answers (a device attributes report) use more.
inline constexpr std::size_t key_parser_max_parameters = terminal_answer_max_parameters;
// A numeric parameter stops growing here: no key number or modifier comes near it.
inline constexpr std::uint32_t key_parser_parameter_limit = answer_parameter_limit;

enum class KeyParserState : std::uint8_t {
    ground,          // between keys
    escape,          // ESC
    escape_escape,   // ESC ESC: Esc, then Esc or an Alt key
    csi,             // ESC [ and what followed it
    linux_function,  // ESC [ [ (the Linux console's F1-F5)
    ss3,             // ESC O and what followed it
    utf8,            // inside a multi-byte UTF-8 character
    osc,             // ESC ] while one is due: an operating system command answer (a colour)
    osc_escape,      // an ESC inside it: ST, or urxvt's lone ESC that ends it alone
    dcs,             // ESC P while one is due: a device control string answer (DECRQSS)
    dcs_escape,      // an ESC inside it
};

struct KeyParser {
    KeyParserState state;
    bool alt_prefix;           // the sequence came after an extra ESC (Alt on rxvt)
    bool unrecognised;         // the sequence has a byte no key or answer holds; it is dropped at its end
    bool overflow;             // more parameters than are kept: only an answer (device attributes) has them
    char prefix;               // a private marker right after CSI ('?' or '='), which only answers carry
    std::uint8_t digit_count;  // digits in the sequence, so that CSI 0 n is matched exactly
    std::uint8_t parameter_count;
    std::uint32_t parameters[key_parser_max_parameters];
    Utf8Decoder utf8;  // the character whose bytes are still coming
    // An OSC or DCS answer under way (states osc to dcs_escape): the answers' parser's own state
    // (answer_parsers.h), whose fields the key parser never reads.
    AnswerString answer_string;
    // The bytes typed after an ESC ] or ESC P that was no answer, still to come out as keys.
    std::uint8_t typed[answer_string_typed_max];
    std::uint8_t typed_length;
    std::uint8_t typed_owed;
    // The platform has asked something that an OSC or DCS string answers.
    bool strings_due;
    // The terminal types code page 437 bytes, not UTF-8: every byte from 0x80 up is the PC
    // character of that number (0x82 is é), as an 8-bit terminal of the bulletin-board kind sends.
    bool cp437_input;
    // The terminal is a CTerm (SyncTERM): its Delete key sends DEL (0x7F), its Backspace BS.
    bool del_is_delete;
};

struct KeyParseResult {
    std::size_t consumed;  // bytes taken; all of them when there is neither a key nor an answer
    bool has_key;          // false whenever answer.kind is not none
    std::uint16_t entry;
    TerminalAnswer answer;  // kind none for keys
};

// Between keys, reading UTF-8.
void key_parser_reset(KeyParser& parser);

// How the terminal types characters beyond ASCII from here on: as code page 437 bytes, or as
// UTF-8 (the state after a reset). Keeps any key already under way.
void key_parser_set_cp437_input(KeyParser& parser, bool cp437_input);

// Whether an OSC or DCS answer can be due (see above); keeps any key already under way.
void key_parser_expect_answer_strings(KeyParser& parser, bool due);

// DEL (0x7F) is the Delete key (a CTerm's), or Backspace (the state after a reset), as xterm and
// its family send it.
void key_parser_set_del_is_delete(KeyParser& parser, bool del_is_delete);

// Takes bytes until a key is complete or the bytes run out. A key may complete before the byte
// that showed its end (ESC [ followed by Enter gives Alt+[ with that byte not yet taken), so
// consumed can be 0 when has_key is true; every call with input takes a byte, gives a key or gives
// an answer.
KeyParseResult key_parser_feed(KeyParser& parser, const std::uint8_t* bytes, std::size_t count);

bool key_parser_has_pending(const KeyParser& parser);

// No more input came: gives the next key that the pending bytes make on their own and returns
// true, or drops what cannot make a key (an opened answer that never ended) and returns false.
// Once it has returned false nothing is pending; it never takes more than three calls.
bool key_parser_timeout(KeyParser& parser, std::uint16_t& entry);

// No more input came: true, with the answer, when the pending bytes are an answer that its last
// byte, a lone ESC, ended. Asked before key_parser_timeout().
bool key_parser_timeout_answer(KeyParser& parser, TerminalAnswer& answer);
