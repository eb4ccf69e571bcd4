#include "pc/terminal/palette_detection.h"

#include <cstring>

#include "pc/terminal/cterm.h"
#include "pc/terminal/decimal.h"

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

struct Writer {
    char* out;
    std::size_t length = 0;

    void put(const char* text)
    {
        const std::size_t count = std::strlen(text);
        std::memcpy(out + length, text, count);
        length += count;
    }
    void put_number(unsigned value)
    {
        length += put_decimal(out + length, value);
    }
    void put_hex(unsigned value, int digits)
    {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            out[length++] = hex_digits[(value >> shift) & 0xF];
    }
};

constexpr char string_terminator[] = "\x1b\\";

void put_osc4_set(Writer& writer, int index, const unsigned* channels, int digits)
{
    writer.put("\x1b]4;");
    writer.put_number(static_cast<unsigned>(index));
    writer.put(";rgb:");
    for (int channel = 0; channel < 3; ++channel) {
        if (channel != 0) writer.put("/");
        writer.put_hex(channels[channel], digits);
    }
    writer.put(string_terminator);
}

void put_linux_set(Writer& writer, int index, const unsigned* channels)
{
    writer.put("\x1b]P");
    writer.put_hex(static_cast<unsigned>(index), 1);
    for (int channel = 0; channel < 3; ++channel) writer.put_hex(channels[channel], 2);
}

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
    return PaletteStep::decided;
}

}  // namespace

std::size_t palette_questions(char* out)
{
    Writer writer{out};
    for (unsigned index = 0; index < 16; ++index) {
        writer.put("\x1b]4;");
        writer.put_number(index);
        writer.put(";?");
        writer.put(string_terminator);
    }
    return writer.length;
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
                const std::uint32_t index = answer.parameters[colour_answer_index];
                detection.answered[index] = true;
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    detection.colours[index][channel] =
                        static_cast<std::uint16_t>(answer.parameters[colour_answer_red + channel]);
                }
                return PaletteStep::nothing;
            }
            if (!fence) return PaletteStep::nothing;
            if (older_cterm(answer)) {
                detection.give_back_by_reset = true;
                return decide(detection, true, PaletteForm::osc4);
            }
            // An answer without its entry's number (tmux) counts as none: which entry it holds
            // is not known.
            if (!all_answered(detection)) return decide(detection, false, PaletteForm::osc4);
            for (int form = 0; form < 2; ++form) {
                const std::uint8_t blue = high_byte(detection.colours[palette_read_back_entry[form]][2]);
                detection.read_back_blue[form] = static_cast<std::uint8_t>(blue == 255 ? 254 : blue + 1);
                detection.read_back_seen[form] = false;
            }
            detection.stage = PaletteStage::reading_back;
            return PaletteStep::send_read_back;
        case PaletteStage::reading_back:
        case PaletteStage::reading_back_linux:
            if (entry_answer) {
                const std::uint32_t index = answer.parameters[colour_answer_index];
                for (int form = 0; form < 2; ++form) {
                    if (index == palette_read_back_entry[form] &&
                        high_byte(static_cast<std::uint16_t>(answer.parameters[colour_answer_red + 2])) ==
                            detection.read_back_blue[form]) {
                        detection.read_back_seen[form] = true;
                    }
                }
                return PaletteStep::nothing;
            }
            if (!fence) return PaletteStep::nothing;
            if (detection.read_back_seen[0]) return decide(detection, true, PaletteForm::osc4);
            if (detection.read_back_seen[1]) return decide(detection, true, PaletteForm::linux_console);
            if (detection.stage == PaletteStage::reading_back) {
                detection.stage = PaletteStage::reading_back_linux;
                return PaletteStep::send_read_back;
            }
            return decide(detection, false, PaletteForm::osc4);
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
           detection.stage == PaletteStage::reading_back_linux;
}

std::size_t palette_read_back(const PaletteDetection& detection, char* out)
{
    Writer writer{out};
    const int form = detection.stage == PaletteStage::reading_back_linux ? 1 : 0;
    const int index = palette_read_back_entry[form];
    const unsigned channels[3] = {high_byte(detection.colours[index][0]), high_byte(detection.colours[index][1]),
                                  detection.read_back_blue[form]};
    if (form == 0) {
        put_osc4_set(writer, index, channels, 2);
    } else {
        // ST after it: a terminal that does not know this form takes it for an OSC, which the ST
        // ends before the question that follows.
        put_linux_set(writer, index, channels);
        writer.put(string_terminator);
    }
    writer.put("\x1b]4;");
    writer.put_number(static_cast<unsigned>(index));
    writer.put(";?");
    writer.put(string_terminator);
    writer.put(palette_fence);
    return writer.length;
}

std::size_t palette_set(PaletteForm form, int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        char* out)
{
    Writer writer{out};
    const unsigned channels[3] = {red, green, blue};
    if (form == PaletteForm::linux_console) {
        put_linux_set(writer, index, channels);
    } else {
        put_osc4_set(writer, index, channels, 2);
    }
    return writer.length;
}

std::size_t palette_give_back(const PaletteDetection& detection, char* out)
{
    Writer writer{out};
    if (detection.stage == PaletteStage::reading_back ||
        detection.stage == PaletteStage::reading_back_linux) {
        // An end before the read-back's answers: the entry it set, in its form. The OSC 4 one
        // went to a terminal that did not take it when the Linux console's is out.
        const int form = detection.stage == PaletteStage::reading_back_linux ? 1 : 0;
        const int index = palette_read_back_entry[form];
        const std::uint16_t* colour = detection.colours[index];
        if (form == 0) {
            const unsigned channels[3] = {colour[0], colour[1], colour[2]};
            put_osc4_set(writer, index, channels, 4);
        } else {
            const unsigned channels[3] = {high_byte(colour[0]), high_byte(colour[1]), high_byte(colour[2])};
            put_linux_set(writer, index, channels);
            writer.put(string_terminator);
        }
        return writer.length;
    }
    if (detection.stage != PaletteStage::usable) return 0;
    if (detection.give_back_by_reset) {
        writer.put("\x1b]104");
        writer.put(string_terminator);
        return writer.length;
    }
    for (int index = 0; index < 16; ++index) {
        const std::uint16_t* colour = detection.colours[index];
        if (detection.form == PaletteForm::linux_console) {
            const unsigned channels[3] = {high_byte(colour[0]), high_byte(colour[1]), high_byte(colour[2])};
            put_linux_set(writer, index, channels);
        } else {
            const unsigned channels[3] = {colour[0], colour[1], colour[2]};
            put_osc4_set(writer, index, channels, 4);
        }
    }
    return writer.length;
}
