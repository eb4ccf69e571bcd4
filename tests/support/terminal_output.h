#pragma once

// Terminal output taken apart into what a terminal acts on: runs of text, escape sequences and
// stray control bytes. Tests use it to see exactly which sequences a program sent.

#include <string>
#include <string_view>
#include <vector>

struct TerminalPiece {
    enum class Kind { text, csi, escape, control };
    Kind kind;
    std::string bytes;       // the piece as sent
    std::string parameters;  // CSI: everything between "ESC [" and the final byte ("?2026")
    char final = '\0';       // CSI and escape: the final byte
};

// Text is a run of bytes that are neither C0 controls nor DEL (bytes 0x80-0xFF count as text; a
// test for an 8-bit terminal checks them itself). A CSI is ESC [, parameter bytes 0x30-0x3F,
// intermediates 0x20-0x2F and a final byte 0x40-0x7E; an unfinished one at the end is a control.
std::vector<TerminalPiece> split_terminal_output(std::string_view output);

// The CSI pieces alone, each written as parameters + final ("?25l", "3;10H", "38;2;0;0;170m").
std::vector<std::string> csi_sequences(std::string_view output);

// The text pieces, joined.
std::string text_of(std::string_view output);
