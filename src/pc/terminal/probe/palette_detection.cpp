#include "pc/terminal/probe/palette_detection.h"

#include "pc/terminal/draw/palette_sequences.h"
#include "pc/terminal/draw/sequence_writer.h"
#include "pc/terminal/probe/cterm.h"

namespace {

constexpr char string_terminator[] = "\x1b\\";

// A CTerm that answers no palette question: before 1.326 (its major and minor revision follow
// the letters of its name).
bool older_cterm(const TerminalAnswer& answer)
{
    if (!answer_names_cterm(answer)) return false;
    const std::uint32_t major = answer.parameter_count > 5 ? answer.parameters[5] : 0;
    const std::uint32_t minor = answer.parameter_count > 6 ? answer.parameters[6] : 0;
    return major < 1 || (major == 1 && minor < 326);
}

std::uint8_t high_byte(std::uint16_t value)
{
    return static_cast<std::uint8_t>(value >> 8);
}

bool all_answered(const PaletteDetection& detection)
{
    for (const bool answered : detection.answered) {
        if (!answered) return false;
    }
    return true;
}

PaletteStep decide(PaletteDetection& detection, bool usable, PaletteForm form)
{
    detection.stage = usable ? PaletteStage::usable : PaletteStage::unusable;
    detection.form = form;
    if (detection.pairs == 0) detection.pairs = 1;
    return PaletteStep::decided;
}

// The blue each sequence of the second read-back sets an entry to: its answered blue with bit 0
// (seven pairs), or bit 1 (sixteen) flipped, so that the three values differ.
std::uint8_t pairs_blue(const PaletteDetection& detection, int index, int sequence)
{
    return static_cast<std::uint8_t>(high_byte(detection.colours[index][2]) ^ (sequence + 1));
}

constexpr std::uint16_t first_seven = (1u << palette_pairs_alacritty) - 1;
constexpr std::uint16_t all_sixteen = 0xFFFF;

PaletteStep take_pairs_answer(PaletteDetection& detection, const TerminalAnswer& answer, bool entry_answer,
                              bool fence)
{
    if (entry_answer) {
        const auto index = static_cast<int>(answer.parameters[colour_answer_index]);
        const std::uint8_t blue =
            high_byte(static_cast<std::uint16_t>(answer.parameters[colour_answer_red + 2]));
        for (int sequence = 0; sequence < 2; ++sequence) {
            if (blue == pairs_blue(detection, index, sequence))
                detection.pairs_seen[sequence] |= static_cast<std::uint16_t>(1u << index);
        }
        return PaletteStep::nothing;
    }
    if (!fence) return PaletteStep::nothing;
    if (detection.pairs_seen[1] == all_sixteen) {
        detection.pairs = palette_pairs_all;
    } else if (((detection.pairs_seen[0] | detection.pairs_seen[1]) & first_seven) == first_seven) {
        detection.pairs = palette_pairs_alacritty;
    } else {
        detection.pairs = 1;
    }
    return decide(detection, true, PaletteForm::osc4);
}

std::size_t pairs_read_back(const PaletteDetection& detection, char* out)
{
    std::size_t length = 0;
    for (int sequence = 0; sequence < 2; ++sequence) {
        const int count = sequence == 0 ? palette_pairs_alacritty : palette_pairs_all;
        std::uint32_t colours[16];
        for (int index = 0; index < 16; ++index) {
            colours[index] = static_cast<std::uint32_t>(high_byte(detection.colours[index][0])) << 16 |
                             static_cast<std::uint32_t>(high_byte(detection.colours[index][1])) << 8 |
                             pairs_blue(detection, index, sequence);
        }
        length += palette_sets(PaletteForm::osc4, count, static_cast<std::uint16_t>((1u << count) - 1),
                               colours, out + length);
    }
    length += palette_questions(out + length);
    std::memcpy(out + length, palette_fence, sizeof palette_fence - 1);
    return length + sizeof palette_fence - 1;
}

// An entry's answer to the start's questions: its value, kept to give back.
void take_entry_answer(PaletteDetection& detection, const TerminalAnswer& answer)
{
    const std::uint32_t index = answer.parameters[colour_answer_index];
    detection.answered[index] = true;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        detection.colours[index][channel] =
            static_cast<std::uint16_t>(answer.parameters[colour_answer_red + channel]);
    }
}

// The start's fence: an older CTerm's palette is used as it is; a terminal that answered all 16
// is read back in OSC 4's form; any other keeps the cell path.
PaletteStep take_first_fence(PaletteDetection& detection, const TerminalAnswer& answer)
{
    if (older_cterm(answer)) {
        detection.give_back_by_reset = true;
        return decide(detection, true, PaletteForm::osc4);
    }
    // An answer without its entry's number (tmux) counts as none: which entry it holds is not
    // known.
    if (!all_answered(detection)) return decide(detection, false, PaletteForm::osc4);
    for (int form = 0; form < 2; ++form) {
        const std::uint8_t blue = high_byte(detection.colours[palette_read_back_entry[form]][2]);
        detection.read_back_blue[form] = static_cast<std::uint8_t>(blue == 255 ? 254 : blue + 1);
        detection.read_back_seen[form] = false;
    }
    detection.stage = PaletteStage::reading_back;
    detection.read_back_out = 0;
    return PaletteStep::send_read_back;
}

// An entry's answer to the read-back: whether it shows the blue that a form set.
void take_read_back_answer(PaletteDetection& detection, const TerminalAnswer& answer)
{
    const std::uint32_t index = answer.parameters[colour_answer_index];
    for (int form = 0; form < 2; ++form) {
        if (index == palette_read_back_entry[form] &&
            high_byte(static_cast<std::uint16_t>(answer.parameters[colour_answer_red + 2])) ==
                detection.read_back_blue[form]) {
            detection.read_back_seen[form] = true;
        }
    }
}

// The read-back's fence: OSC 4 kept goes on to the pairs' read-back; the Linux console's form
// kept is used; OSC 4 not kept is followed by the Linux console's read-back; neither is the
// cell path.
PaletteStep take_read_back_fence(PaletteDetection& detection)
{
    detection.read_back_out = -1;
    if (detection.read_back_seen[0]) {
        detection.stage = PaletteStage::reading_back_pairs;
        detection.pairs_asked = true;
        return PaletteStep::send_read_back;
    }
    if (detection.read_back_seen[1]) return decide(detection, true, PaletteForm::linux_console);
    if (detection.stage == PaletteStage::reading_back) {
        // OSC 4 was not kept: only now the Linux console's form, which no terminal that takes
        // OSC 4 gets to see.
        detection.stage = PaletteStage::reading_back_linux;
        detection.read_back_out = 1;
        return PaletteStep::send_read_back;
    }
    return decide(detection, false, PaletteForm::osc4);
}

}  // namespace

std::size_t palette_questions(char* out)
{
    std::size_t length = 0;
    SequenceWriter writer{out, length};
    for (unsigned index = 0; index < 16; ++index) {
        writer.length += palette_question(static_cast<int>(index), out + writer.length);
    }
    return length;
}

void palette_detection_reset(PaletteDetection& detection)
{
    detection = PaletteDetection{};
}

void palette_detection_asked(PaletteDetection& detection)
{
    palette_detection_reset(detection);
    detection.stage = PaletteStage::asking;
}

PaletteStep palette_detection_take(PaletteDetection& detection, const TerminalAnswer& answer)
{
    const bool entry_answer = answer.kind == TerminalAnswerKind::colour &&
                              answer.parameters[colour_answer_command] == 4 &&
                              answer.parameters[colour_answer_index] < 16;
    const bool fence = answer.kind == TerminalAnswerKind::device_attributes;
    switch (detection.stage) {
        case PaletteStage::asking:
            if (entry_answer) {
                take_entry_answer(detection, answer);
                return PaletteStep::nothing;
            }
            return fence ? take_first_fence(detection, answer) : PaletteStep::nothing;
        case PaletteStage::reading_back:
        case PaletteStage::reading_back_linux:
            if (entry_answer) {
                take_read_back_answer(detection, answer);
                return PaletteStep::nothing;
            }
            return fence ? take_read_back_fence(detection) : PaletteStep::nothing;
        case PaletteStage::reading_back_pairs:
            return take_pairs_answer(detection, answer, entry_answer, fence);
        case PaletteStage::idle:
        case PaletteStage::usable:
        case PaletteStage::unusable:
            break;
    }
    return PaletteStep::nothing;
}

void palette_detection_time_out(PaletteDetection& detection)
{
    if (palette_detection_under_way(detection)) detection.stage = PaletteStage::unusable;
}

bool palette_detection_under_way(const PaletteDetection& detection)
{
    return detection.stage == PaletteStage::asking || detection.stage == PaletteStage::reading_back ||
           detection.stage == PaletteStage::reading_back_linux ||
           detection.stage == PaletteStage::reading_back_pairs;
}

std::size_t palette_read_back(const PaletteDetection& detection, char* out)
{
    if (detection.stage == PaletteStage::reading_back_pairs) return pairs_read_back(detection, out);
    std::size_t length = 0;
    SequenceWriter writer{out, length};
    const int form = detection.stage == PaletteStage::reading_back_linux ? 1 : 0;
    const int index = palette_read_back_entry[form];
    const std::uint8_t red = high_byte(detection.colours[index][0]);
    const std::uint8_t green = high_byte(detection.colours[index][1]);
    if (form == 0) {
        writer.length += palette_set(PaletteForm::osc4, index, red, green, detection.read_back_blue[form],
                                     out + writer.length);
    } else {
        // ST after it: a terminal that does not know this form takes it for an OSC, which the ST
        // ends before the question that follows.
        writer.length += palette_set(PaletteForm::linux_console, index, red, green,
                                     detection.read_back_blue[form], out + writer.length);
        writer.put(string_terminator);
    }
    writer.length += palette_question(index, out + writer.length);
    writer.put(palette_fence);
    return length;
}

std::size_t palette_give_back(const PaletteDetection& detection, char* out)
{
    std::size_t length = 0;
    SequenceWriter writer{out, length};
    if (detection.read_back_out == 0) {
        // An end before the read-back's answers, or after they were given up on: the entry it set.
        const int index = palette_read_back_entry[0];
        writer.length += palette_set_wide(index, detection.colours[index], out + writer.length);
        return length;
    }
    if (detection.read_back_out == 1) {
        // The OSC 4 read-back went to a terminal that did not take it: the Linux console's alone.
        const int index = palette_read_back_entry[1];
        const std::uint16_t* colour = detection.colours[index];
        writer.length += palette_set(PaletteForm::linux_console, index, high_byte(colour[0]),
                                     high_byte(colour[1]), high_byte(colour[2]), out + writer.length);
        writer.put(string_terminator);
        return length;
    }
    // The second read-back set all 16 in OSC 4: they go back so, whatever its fence said.
    const bool all_set = detection.pairs_asked && !detection.give_back_by_reset;
    if (detection.stage != PaletteStage::usable && !all_set) return 0;
    if (detection.give_back_by_reset) {
        writer.put("\x1b]104");
        writer.put(string_terminator);
        return length;
    }
    for (int index = 0; index < 16; ++index) {
        const std::uint16_t* colour = detection.colours[index];
        if (detection.form == PaletteForm::linux_console) {
            writer.length += palette_set(PaletteForm::linux_console, index, high_byte(colour[0]),
                                         high_byte(colour[1]), high_byte(colour[2]), out + writer.length);
        } else {
            writer.length += palette_set_wide(index, colour, out + writer.length);
        }
    }
    return length;
}
