#pragma once

// What the terminal says back when the platform asks it something. Answers come in among the
// typed keys, and the key parser takes them out: an answer is never a key.
//
//     status_ok          CSI 0 n     device status: the terminal has taken everything before it
//     status_fault       CSI 3 n     device status: the terminal reports a malfunction
//     cursor_position    CSI r;c R   with r >= 2 (CSI 1;m R is F3 with modifiers on xterm)
//     device_attributes  CSI ? ... c or CSI = ... c with at least one parameter (a bare CSI c
//                        is Shift+Right on rxvt); any number of parameters, the first eight kept
//     colour             OSC 4 ; n ; rgb:R/G/B, OSC 10 ; rgb:R/G/B or OSC 11 ; rgb:R/G/B, ended
//                        by BEL, ST (ESC \) or a lone ESC (urxvt); the index may be left out
//                        (tmux). parameters: the OSC number, the index (colour_answer_no_index
//                        when absent), then red, green and blue scaled to 16 bits (1 to 4 hex
//                        digits a channel: "c" is 0xCCCC, "cd" 0xCDCD).
//     cursor_style       DCS 1 $ r Ps SP q ST, the answer to DECRQSS for DECSCUSR: parameters
//                        the validity (1 valid, 0 not) and the shape Ps; only the validity
//                        when the terminal did not know the question.

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t terminal_answer_max_parameters = 8;
// A numeric parameter stops growing here: no key number, modifier or answer comes near it.
inline constexpr std::uint32_t answer_parameter_limit = 0x7FFFFF;
// The index'th of count parameters, 0 when there are fewer (CSI leaves absent ones out).
inline std::uint32_t parameter_or_zero(const std::uint32_t* parameters, std::size_t count, std::size_t index)
{
    return index < count ? parameters[index] : 0;
}
// ESC, which begins every answer and every key's sequence.
inline constexpr std::uint8_t escape_byte = 0x1B;
inline constexpr std::uint32_t colour_answer_no_index = 0xFFFFFFFFu;

enum class TerminalAnswerKind : std::uint8_t {
    none,
    status_ok,
    status_fault,
    cursor_position,
    device_attributes,
    colour,
    cursor_style,
};

struct TerminalAnswer {
    TerminalAnswerKind kind;
    char prefix;  // the private marker after CSI: '?', '=' or 0; ']' for OSC, 'P' for DCS
    std::uint8_t parameter_count;
    std::uint32_t parameters[terminal_answer_max_parameters];
};

// The parts of a colour answer, by place.
inline constexpr std::size_t colour_answer_command = 0;
inline constexpr std::size_t colour_answer_index = 1;
inline constexpr std::size_t colour_answer_red = 2;
