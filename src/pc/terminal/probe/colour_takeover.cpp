#include "pc/terminal/probe/colour_takeover.h"

#include "pc/terminal/draw/palette_sequences.h"
#include "pc/terminal/draw/sequence_writer.h"

namespace {

constexpr char cursor_shape_question[] = "\x1bP$q q\x1b\\";
constexpr char fence[] = "\x1b[c";
// The PC's cursor, a blinking underline.
constexpr char cursor_shape_taken[] = "\x1b[3 q";
constexpr char default_colour_questions[] = "\x1b]10;?\x1b\\\x1b]11;?\x1b\\";

std::size_t put(char* out, std::size_t at, const char* text, std::size_t length)
{
    SequenceWriter{out, at}.put(text, length);
    return at;
}

// The default colours as the terminal answered them; room for colour_take_over_max bytes.
std::size_t put_answered_default_colours(const ColourTakeover& takeover, char* out, std::size_t at)
{
    for (int which = 0; which < 2; ++which) {
        const std::uint16_t* colour = takeover.defaults[which];
        at += default_colour_set(10 + which, colour, 4, out + at);
    }
    return at;
}

// The give-back as it stands, written again whenever an answer changes it.
void write_give_back(ColourTakeover& takeover)
{
    char* out = takeover.give_back;
    std::size_t length = 0;
    if (takeover.default_colours == DefaultColours::fading)
        length = put_answered_default_colours(takeover, out, 0);
    if (takeover.cursor_set && takeover.cursor_shape_known) {
        SequenceWriter writer{out, length};
        writer.put("\x1b[");
        writer.put_number(static_cast<unsigned>(takeover.cursor_shape));
        writer.put(" q");
    } else if (takeover.cursor_set) {
        length = put(out, length, "\x1b[0 q", 5);
    }
    takeover.give_back_length = length + palette_give_back(takeover.palette, out + length);
}

// A VT220 or later by its own account parses a DCS string whole, so DECRQSS shows nothing there
// even where it is not known. CTerm answers DA with CSI = and takes no DCS it does not know.
bool parses_device_control_strings(const TerminalAnswer& answer)
{
    return answer.prefix == '?' && answer.parameter_count >= 1 && answer.parameters[0] >= 62;
}

std::size_t set_cursor_shape(ColourTakeover& takeover, char* out, std::size_t at)
{
    if (takeover.cursor_set) return at;
    takeover.cursor_set = true;
    takeover.cursor_asked = false;
    return put(out, at, cursor_shape_taken, sizeof cursor_shape_taken - 1);
}

std::size_t add_fence(ColourTakeover& takeover, char* out, std::size_t at)
{
    ++takeover.fences_due;
    return put(out, at, fence, sizeof fence - 1);
}

// The path is decided: on the palette path the answered default colours fade with the screen as
// found, while it is still there; elsewhere they stay the terminal's own.
void decide_default_colours(ColourTakeover& takeover)
{
    if (takeover.default_colours == DefaultColours::as_found && takeover.defaults_answered[0] &&
        takeover.defaults_answered[1] && !palette_detection_under_way(takeover.palette) &&
        takeover.palette.stage == PaletteStage::usable && !takeover.first_fade_over) {
        takeover.default_colours = DefaultColours::fading;
    }
}

// How long an answer may come after its question: eight of the start's round trips, within the
// floor and the ceiling.
std::int64_t strings_late_bound_ns(const ColourTakeover& takeover)
{
    const std::int64_t bound = takeover.fence_round_trip_ns * colour_strings_late_round_trips;
    if (bound < colour_strings_late_floor_ns) return colour_strings_late_floor_ns;
    return bound > colour_strings_late_ceiling_ns ? colour_strings_late_ceiling_ns : bound;
}

void strings_asked_at(ColourTakeover& takeover, std::int64_t sent_ns)
{
    const std::int64_t until = sent_ns + strings_late_bound_ns(takeover);
    if (until > takeover.strings_late_until_ns) takeover.strings_late_until_ns = until;
}

constexpr std::uint32_t start_answers_all = (1u << 18) - 1;

// A string answer to a question that went out has not come: the default colours, an entry, the
// cursor shape. (A read-back goes out only where the entries were answered ahead of their fence,
// so its answers come ahead of its own.)
bool string_answer_owed(const ColourTakeover& takeover)
{
    if (takeover.cursor_questioned && !takeover.cursor_answered) return true;
    return takeover.start_answers_heard != start_answers_all;
}

// Every answer to the start write is noted as heard, also a late one the path no longer takes.
void hear_start_answer(ColourTakeover& takeover, const TerminalAnswer& answer)
{
    if (answer.kind != TerminalAnswerKind::colour) return;
    const std::uint32_t command = answer.parameters[colour_answer_command];
    const std::uint32_t index = answer.parameters[colour_answer_index];
    if (command == 4 && index < 16) takeover.start_answers_heard |= 1u << index;
    if (command == 10 || command == 11) takeover.start_answers_heard |= 1u << (16 + command - 10);
}

// A fence came back: what the answers before it decide, and the questions that may follow them.
std::size_t take_fence(ColourTakeover& takeover, const TerminalAnswer& answer, PaletteStep palette,
                       std::int64_t now_ns, char* out)
{
    std::size_t length = 0;
    if (takeover.fences_due != 0) --takeover.fences_due;
    if (takeover.fences_seen++ == 0) {
        takeover.fence_round_trip_ns = now_ns - takeover.asked_ns;
        strings_asked_at(takeover, takeover.asked_ns);
        if (parses_device_control_strings(answer)) {
            takeover.cursor_asked = true;
            takeover.cursor_questioned = true;
            strings_asked_at(takeover, now_ns);
            length = put(out, length, cursor_shape_question, sizeof cursor_shape_question - 1);
        } else {
            length = set_cursor_shape(takeover, out, length);
        }
    } else if (takeover.cursor_asked) {
        length = set_cursor_shape(takeover, out, length);
    }
    if (palette == PaletteStep::send_read_back) {
        length += palette_read_back(takeover.palette, out + length);
        ++takeover.fences_due;
    } else if (takeover.cursor_asked) {
        length = add_fence(takeover, out, length);
    }
    decide_default_colours(takeover);
    return length;
}

}  // namespace

std::size_t colour_questions(char* out)
{
    const std::size_t length = put(out, 0, default_colour_questions, sizeof default_colour_questions - 1);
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
    takeover.fences_due = 1;  // the caller's DA1 ends the start write
}

ColourStep colour_takeover_take(ColourTakeover& takeover, const TerminalAnswer& answer, std::int64_t now_ns,
                                char* out)
{
    ColourStep step{0, false, PaletteForm::osc4, 1};
    if (takeover.asked_ns < 0) return step;
    hear_start_answer(takeover, answer);
    // The default colours count until the path is decided: a proxy's fence may come ahead of them.
    const bool starting = palette_detection_under_way(takeover.palette) && !takeover.first_fade_over &&
                          takeover.default_colours == DefaultColours::as_found;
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
    if (answer.kind == TerminalAnswerKind::cursor_style && takeover.cursor_questioned)
        takeover.cursor_answered = true;
    if (answer.kind == TerminalAnswerKind::cursor_style && takeover.cursor_asked) {
        takeover.cursor_shape_known = answer.parameter_count == 2 && answer.parameters[1] <= 6;
        takeover.cursor_shape = takeover.cursor_shape_known ? answer.parameters[1] : 0;
        return step;
    }
    const PaletteStep palette = palette_detection_take(takeover.palette, answer);
    if (answer.kind == TerminalAnswerKind::device_attributes)
        step.length = take_fence(takeover, answer, palette, now_ns, out);
    if (palette == PaletteStep::decided && takeover.palette.stage == PaletteStage::usable) {
        step.palette_usable = true;
        step.form = takeover.palette.form;
        step.pairs = takeover.palette.pairs;
    }
    write_give_back(takeover);
    return step;
}

std::size_t colour_takeover_tick(ColourTakeover& takeover, std::int64_t now_ns, char* out)
{
    if (!colour_takeover_answers_due(takeover) || now_ns - takeover.asked_ns < colour_answers_limit_ns)
        return 0;
    palette_detection_time_out(takeover.palette);
    const std::size_t length = set_cursor_shape(takeover, out, 0);
    write_give_back(takeover);
    return length;
}

bool colour_takeover_answers_due(const ColourTakeover& takeover)
{
    return takeover.asked_ns >= 0 && (palette_detection_under_way(takeover.palette) || !takeover.cursor_set);
}

bool colour_takeover_strings_due(const ColourTakeover& takeover, std::int64_t now_ns)
{
    if (takeover.asked_ns < 0) return false;
    if (takeover.fences_due != 0) return true;
    return now_ns < takeover.strings_late_until_ns && string_answer_owed(takeover);
}

std::size_t colour_takeover_end_first_fade(ColourTakeover& takeover, char* out)
{
    takeover.first_fade_over = true;
    if (takeover.default_colours != DefaultColours::fading) return 0;
    takeover.default_colours = DefaultColours::as_found;
    write_give_back(takeover);
    return put_answered_default_colours(takeover, out, 0);
}

std::size_t colour_takeover_again(const ColourTakeover& takeover, char* out)
{
    if (!takeover.cursor_set) return 0;
    return put(out, 0, cursor_shape_taken, sizeof cursor_shape_taken - 1);
}

const char* colour_give_back(const ColourTakeover& takeover, std::size_t& length)
{
    length = takeover.give_back_length;
    return takeover.give_back;
}

std::int64_t colour_takeover_round_trip_ns(const ColourTakeover& takeover)
{
    return takeover.fence_round_trip_ns;
}

std::int64_t colour_takeover_deadline_ns(const ColourTakeover& takeover)
{
    return takeover.asked_ns + colour_answers_limit_ns;
}

bool colour_takeover_first_fade_over(const ColourTakeover& takeover)
{
    return takeover.first_fade_over;
}

std::size_t colour_takeover_palette_give_back(const ColourTakeover& takeover, char* out)
{
    return palette_give_back(takeover.palette, out);
}
