#include "pc/terminal/loop/loop_trace.h"

#include <cstdio>

#include "pc/trace/trace.h"

const char* colour_depth_name(ColourDepth depth)
{
    switch (depth) {
        case ColourDepth::truecolour:
            return "24-bit colour";
        case ColourDepth::indexed256:
            return "256 colours";
        case ColourDepth::ansi16:
            return "16 colours";
        case ColourDepth::palette:
            return "the terminal's palette";
    }
    return "?";
}

const char* glyph_encoding_name(GlyphEncoding encoding)
{
    switch (encoding) {
        case GlyphEncoding::utf8:
            return "UTF-8";
        case GlyphEncoding::cp437:
            return "code page 437 (8-bit terminal)";
        case GlyphEncoding::cp437_board:
            return "code page 437 (board)";
    }
    return "?";
}

namespace {

const char* answer_name(TerminalAnswerKind kind)
{
    switch (kind) {
        case TerminalAnswerKind::status_ok:
            return "device status ok";
        case TerminalAnswerKind::status_fault:
            return "device status fault";
        case TerminalAnswerKind::cursor_position:
            return "cursor position";
        case TerminalAnswerKind::device_attributes:
            return "device attributes";
        case TerminalAnswerKind::colour:
            return "colour";
        case TerminalAnswerKind::cursor_style:
            return "cursor style";
        case TerminalAnswerKind::none:
            break;
    }
    return "none";
}

}  // namespace

void trace_answer(const TerminalAnswer& answer, const char* meaning)
{
    if (!trace_on()) return;
    // OSC n ; index ; rgb as the terminal wrote it, its channels scaled to 16 bits.
    if (answer.kind == TerminalAnswerKind::colour && answer.parameter_count >= 5) {
        char index[24] = "";  // " entry " and any unsigned
        if (answer.parameters[1] != colour_answer_no_index)
            std::snprintf(index, sizeof index, " entry %u", static_cast<unsigned>(answer.parameters[1]));
        trace_note("answer: colour OSC %u%s rgb:%04x/%04x/%04x: %s",
                   static_cast<unsigned>(answer.parameters[0]), index,
                   static_cast<unsigned>(answer.parameters[2]), static_cast<unsigned>(answer.parameters[3]),
                   static_cast<unsigned>(answer.parameters[4]), meaning);
        return;
    }
    char parameters[terminal_answer_max_parameters * 12 + 2] = "";
    std::size_t length = 0;
    if (answer.prefix == '?' || answer.prefix == '=') parameters[length++] = answer.prefix;
    for (std::size_t i = 0; i < answer.parameter_count && i < terminal_answer_max_parameters; ++i) {
        const int wrote = std::snprintf(parameters + length, sizeof parameters - length,
                                        i == 0 ? "%u" : ";%u", static_cast<unsigned>(answer.parameters[i]));
        if (wrote < 0 || static_cast<std::size_t>(wrote) >= sizeof parameters - length) break;
        length += static_cast<std::size_t>(wrote);
    }
    parameters[length] = '\0';
    trace_note("answer: %s %s: %s", answer_name(answer.kind), parameters, meaning);
}
