#pragma once

// The terminal's answers (terminal_answer.h) as the key parser meets them, each a small parser
// of its own that the key parser tries before keys: a complete CSI sequence is first asked
// whether it is an answer, and ESC ] or ESC P, while such an answer can be due, may begin an
// answer string (OSC or DCS), whose bytes come here until its opening shows it is one (or that it
// was typing), then until its terminator. The answer string's state is this room's
// own (AnswerString): the key parser holds one and hands it the bytes, and reads none of its
// fields; this file reads none of the key parser's.

#include <cstddef>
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
    // The opening came: 4 ; 10 ; or 11 ; after ESC ], 0 $ or 1 $ after ESC P (the answers asked
    // for). Before it, any other byte shows that the string was typing.
    bool opened;
    std::uint8_t opening[3];  // its bytes so far
    std::uint8_t opening_length;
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

// What one byte inside an answer string means. Once opened, nothing but its terminators ends it:
// BEL, or an ESC (ST, urxvt's lone ESC, or the ESC of the sequence that comes next).
enum class AnswerStringByte : std::uint8_t {
    partial,        // taken; the answer goes on
    escape,         // an ESC, taken: ST may follow, or (urxvt) the ESC alone ended the answer
    ended,          // BEL: taken, and answer_string_finish says what the answer was
    not_an_answer,  // the opening broke off: it was Alt+] or Alt+P, and the opening's bytes
                    // (answer_string_typed) were typed; the byte comes after them
};

AnswerStringByte answer_string_byte(AnswerString& string, std::uint8_t byte);

// The opening has come: the string is an answer, to be dropped whole if no answer takes it.
bool answer_string_is_opened(const AnswerString& string);

// The bytes typed after the introducer of a string that was not an answer, at most
// answer_string_typed_max.
inline constexpr std::size_t answer_string_typed_max = 3;
std::uint8_t answer_string_typed(const AnswerString& string, std::uint8_t* bytes);

// The terminator came (or, for urxvt, an ESC alone): the answer the string makes, of kind none
// for a string that no answer makes.
TerminalAnswer answer_string_finish(const AnswerString& string);
