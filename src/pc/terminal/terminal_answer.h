#pragma once

// What the terminal says back when the platform asks it something. Answers come in among the
// typed keys, and the key parser takes them out: an answer is never a key.
//
//     status_ok          CSI 0 n     device status: the terminal has taken everything before it
//     status_fault       CSI 3 n     device status: the terminal reports a malfunction
//     cursor_position    CSI r;c R   with r >= 2 (CSI 1;m R is F3 with modifiers on xterm)
//     device_attributes  CSI ? ... c or CSI = ... c with at least one parameter (a bare CSI c
//                        is Shift+Right on rxvt)

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t terminal_answer_max_parameters = 8;

enum class TerminalAnswerKind : std::uint8_t {
    none,
    status_ok,
    status_fault,
    cursor_position,
    device_attributes,
};

struct TerminalAnswer {
    TerminalAnswerKind kind;
    char prefix;  // the private marker after CSI: '?', '=' or 0
    std::uint8_t parameter_count;
    std::uint32_t parameters[terminal_answer_max_parameters];
};
