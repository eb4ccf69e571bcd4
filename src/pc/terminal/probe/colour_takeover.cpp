#include "pc/terminal/probe/colour_takeover.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char cursor_shape_question[] = "\x1bP$q q\x1b\\";
constexpr char default_colour_questions[] = "\x1b]10;?\x1b\\\x1b]11;?\x1b\\";
// The PC's light grey on black.
constexpr char default_colours_taken[] = "\x1b]10;rgb:aa/aa/aa\x1b\\\x1b]11;rgb:00/00/00\x1b\\";

std::size_t put(char* out, std::size_t at, const char* text, std::size_t length)
{
    std::memcpy(out + at, text, length);
    return at + length;
}

// The give-back as it stands, written again whenever an answer changes it.
void write_give_back(ColourTakeover& takeover)
{
    char* out = takeover.give_back;
    std::size_t length = 0;
    if (takeover.defaults_taken) {
        for (int which = 0; which < 2; ++which) {
            const std::uint16_t* colour = takeover.defaults[which];
            length += static_cast<std::size_t>(std::snprintf(out + length, colour_give_back_max - length,
                                                             "\x1b]%d;rgb:%04x/%04x/%04x\x1b\\", 10 + which,
                                                             colour[0], colour[1], colour[2]));
        }
    }
    if (takeover.cursor_shape_known) {
        length +=
            static_cast<std::size_t>(std::snprintf(out + length, colour_give_back_max - length, "\x1b[%u q",
                                                   static_cast<unsigned>(takeover.cursor_shape)));
    } else {
        length = put(out, length, "\x1b[0 q", 5);
    }
    takeover.give_back_length = length + palette_give_back(takeover.palette, out + length);
}

}  // namespace

std::size_t colour_questions(char* out)
{
    std::size_t length = put(out, 0, cursor_shape_question, sizeof cursor_shape_question - 1);
    length = put(out, length, default_colour_questions, sizeof default_colour_questions - 1);
    return length + palette_questions(out + length);
}

void colour_takeover_reset(ColourTakeover& takeover)
{
    takeover = ColourTakeover{};
    takeover.asked_ns = -1;
    write_give_back(takeover);
}

void colour_takeover_asked(ColourTakeover& takeover, std::int64_t now_ns)
{
    colour_takeover_reset(takeover);
    palette_detection_asked(takeover.palette);
    takeover.asked_ns = now_ns;
}

ColourStep colour_takeover_take(ColourTakeover& takeover, const TerminalAnswer& answer, std::int64_t now_ns,
                                char* out)
{
    ColourStep step{0, false};
    if (takeover.asked_ns < 0) return step;
    const bool starting = takeover.palette.stage == PaletteStage::asking;
    if (answer.kind == TerminalAnswerKind::colour && starting) {
        const std::uint32_t command = answer.parameters[colour_answer_command];
        if (command == 10 || command == 11) {
            const std::size_t which = command - 10;
            takeover.defaults_answered[which] = true;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                takeover.defaults[which][channel] =
                    static_cast<std::uint16_t>(answer.parameters[colour_answer_red + channel]);
            }
            return step;
        }
    }
    if (answer.kind == TerminalAnswerKind::cursor_style && starting) {
        takeover.cursor_shape_known = answer.parameter_count == 2 && answer.parameters[1] <= 6;
        takeover.cursor_shape = takeover.cursor_shape_known ? answer.parameters[1] : 0;
        write_give_back(takeover);
        return step;
    }
    const PaletteStep palette = palette_detection_take(takeover.palette, answer);
    if (answer.kind == TerminalAnswerKind::device_attributes && starting) {
        takeover.fence_round_trip_ns = now_ns - takeover.asked_ns;
        if (takeover.defaults_answered[0] && takeover.defaults_answered[1]) {
            takeover.defaults_taken = true;
            step.length = put(out, step.length, default_colours_taken, sizeof default_colours_taken - 1);
        }
    }
    if (palette == PaletteStep::send_read_back)
        step.length += palette_read_back(takeover.palette, out + step.length);
    if (palette == PaletteStep::decided) step.palette_usable = takeover.palette.stage == PaletteStage::usable;
    write_give_back(takeover);
    return step;
}

void colour_takeover_tick(ColourTakeover& takeover, std::int64_t now_ns)
{
    if (colour_takeover_answers_due(takeover) && now_ns - takeover.asked_ns >= colour_answers_limit_ns) {
        palette_detection_time_out(takeover.palette);
    }
}

bool colour_takeover_answers_due(const ColourTakeover& takeover)
{
    return takeover.asked_ns >= 0 && palette_detection_under_way(takeover.palette);
}

std::size_t colour_take_over(const ColourTakeover& takeover, char* out)
{
    if (!takeover.defaults_taken) return 0;
    return put(out, 0, default_colours_taken, sizeof default_colours_taken - 1);
}

const char* colour_give_back(const ColourTakeover& takeover, std::size_t& length)
{
    length = takeover.give_back_length;
    return takeover.give_back;
}
