#pragma once

// The terminal's answers (terminal_answer.h) as the key parser meets them. It tries them before
// keys: a complete CSI sequence is first asked whether it is an answer, and ESC ] or ESC P with a
// digit after it begins an answer string (OSC or DCS) whose bytes come here until its terminator.
// The answer's parts are kept in the parser's parameters, from where the key parser hands them on.

#include <cstdint>

#include "pc/terminal/keys/key_parser.h"
#include "pc/terminal/keys/terminal_answer.h"

// What a complete CSI sequence answers (device status, cursor position, device attributes), or
// none for one that no answer takes, which then may be a key. Only CSI sequences without an
// extra ESC are answers.
TerminalAnswerKind csi_answer_kind(const KeyParser& parser, std::uint8_t final_byte);

// ESC ] or ESC P came, and the parser has begun a sequence in state osc or dcs: an answer
// string may follow.
void answer_string_begin(KeyParser& parser);

// What one byte inside an answer string means.
enum class AnswerStringByte : std::uint8_t {
    partial,        // taken; the answer goes on (an ESC moves to the state that awaits ST)
    ended,          // BEL: taken, and answer_string_finish says what the answer was
    not_an_answer,  // no digit after the introducer: it was Alt+] or Alt+P, the byte comes after
    broken,         // a control byte or too long: typing, not an answer; the byte is a key
};

AnswerStringByte answer_string_byte(KeyParser& parser, std::uint8_t byte);

// The terminator came (or, for urxvt, an ESC alone): what the string answers, or none for a
// string that no answer makes. The parser is then between keys.
TerminalAnswerKind answer_string_finish(KeyParser& parser);

// The answer of that kind with the parts the parser holds.
TerminalAnswer terminal_answer_of(const KeyParser& parser, TerminalAnswerKind kind);
