#pragma once

// The terminal's answers (terminal_answer.h) as the key parser meets them, each a small parser
// of its own that the key parser tries before keys: a complete CSI sequence is first asked
// whether it is an answer, and ESC ] or ESC P with a digit after it begins an answer string (OSC
// or DCS) whose bytes come here until its terminator. The answer string's state is this room's
// own (AnswerString): the key parser holds one and hands it the bytes, and reads none of its
// fields; this file reads none of the key parser's.

#include <cstdint>

#include "pc/terminal/keys/terminal_answer.h"

// A complete CSI sequence as the key parser read it: its private marker, whether it had more
// parameters than are kept, how many digits, and its parameters.
struct CsiSequence {
    char prefix;
    bool overflow;
    std::uint8_t digit_count;
    std::uint8_t parameter_count;
    const std::uint32_t* parameters;
};

// What a complete CSI sequence answers (device status, cursor position, device attributes), or
// none for one that no answer takes, which then may be a key. The key parser asks only of
// sequences without an extra ESC and without a byte that no key or answer holds.
TerminalAnswerKind csi_answer_kind(const CsiSequence& sequence, std::uint8_t final_byte);

// Where an OSC or DCS answer has got to.
enum class AnswerStringPhase : std::uint8_t {
    command,  // OSC: the command number; DCS: the validity digit
    index,    // OSC 4: the palette index
    colour,   // OSC: "rgb:" and the channels
    dollar,   // DCS: after the validity, "$r"
    setting,  // DCS: the setting's text
};

// An OSC or DCS answer under way. unrecognised marks one whose end is awaited and then dropped.
struct AnswerString {
    bool osc;  // ESC ]; else ESC P
    bool unrecognised;
    AnswerStringPhase phase;
    std::uint8_t length;   // bytes since ESC ] or ESC P
    std::uint8_t matched;  // OSC: letters of "rgb:" seen; DCS: the SP and q of DECSCUSR
    std::uint8_t digit_count;
    std::uint8_t channel;  // OSC: the channel whose digits are coming (0 red)
    std::uint8_t channel_digits[3];
    std::uint32_t parameters[5];  // as the answer carries them (terminal_answer.h)
};

// ESC ] (osc) or ESC P came: an answer string may follow.
void answer_string_begin(AnswerString& string, bool osc);

// What one byte inside an answer string means.
enum class AnswerStringByte : std::uint8_t {
    partial,        // taken; the answer goes on
    escape,         // an ESC, taken: ST may follow, or (urxvt) the ESC alone ended the answer
    ended,          // BEL: taken, and answer_string_finish says what the answer was
    not_an_answer,  // no digit after the introducer: it was Alt+] or Alt+P, the byte comes after
    broken,         // a control byte or too long: typing, not an answer; the byte is a key
};

AnswerStringByte answer_string_byte(AnswerString& string, std::uint8_t byte);

// Nothing has come after the introducer.
bool answer_string_is_empty(const AnswerString& string);

// The terminator came (or, for urxvt, an ESC alone): the answer the string makes, of kind none
// for a string that no answer makes.
TerminalAnswer answer_string_finish(const AnswerString& string);
