#include "pc/terminal/draw/palette_sequences.h"

#include "pc/terminal/draw/sequence_writer.h"

namespace {

constexpr char string_terminator[] = "\x1b\\";

void put_rgb(SequenceWriter& writer, const unsigned* channels, int digits)
{
    writer.put("rgb:");
    for (int channel = 0; channel < 3; ++channel) {
        if (channel != 0) writer.put("/");
        writer.put_hex(channels[channel], digits);
    }
    writer.put(string_terminator);
}

void put_osc4_set(SequenceWriter& writer, int index, const unsigned* channels, int digits)
{
    writer.put("\x1b]4;");
    writer.put_number(static_cast<unsigned>(index));
    writer.put(";");
    put_rgb(writer, channels, digits);
}

void put_linux_set(SequenceWriter& writer, int index, const unsigned* channels)
{
    writer.put("\x1b]P");
    writer.put_hex(static_cast<unsigned>(index), 1);
    for (int channel = 0; channel < 3; ++channel) writer.put_hex(channels[channel], 2);
}

}  // namespace

std::size_t palette_set(PaletteForm form, int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        char* out)
{
    std::size_t length = 0;
    SequenceWriter writer{out, length};
    const unsigned channels[3] = {red, green, blue};
    if (form == PaletteForm::linux_console) {
        put_linux_set(writer, index, channels);
    } else {
        put_osc4_set(writer, index, channels, 2);
    }
    return length;
}

std::size_t palette_sets(PaletteForm form, int pairs, std::uint16_t which, const std::uint32_t* colours,
                         char* out)
{
    std::size_t length = 0;
    SequenceWriter writer{out, length};
    int in_sequence = 0;
    for (int index = 0; index < 16; ++index) {
        if ((which & (1u << index)) == 0) continue;
        const std::uint32_t colour = colours[index];
        const auto red = static_cast<std::uint8_t>(colour >> 16);
        const auto green = static_cast<std::uint8_t>(colour >> 8);
        const auto blue = static_cast<std::uint8_t>(colour);
        if (form == PaletteForm::linux_console || pairs <= 1) {
            writer.length += palette_set(form, index, red, green, blue, out + writer.length);
            continue;
        }
        if (in_sequence == pairs) {
            writer.put(string_terminator);
            in_sequence = 0;
        }
        writer.put(in_sequence == 0 ? "\x1b]4;" : ";");
        writer.put_number(static_cast<unsigned>(index));
        writer.put(";#");
        writer.put_hex(colour & 0xFFFFFFu, 6);
        ++in_sequence;
    }
    if (in_sequence != 0) writer.put(string_terminator);
    return length;
}

std::size_t palette_set_wide(int index, const std::uint16_t* channels, char* out)
{
    std::size_t length = 0;
    SequenceWriter writer{out, length};
    const unsigned wide[3] = {channels[0], channels[1], channels[2]};
    put_osc4_set(writer, index, wide, 4);
    return length;
}

std::size_t palette_question(int index, char* out)
{
    std::size_t length = 0;
    SequenceWriter writer{out, length};
    writer.put("\x1b]4;");
    writer.put_number(static_cast<unsigned>(index));
    writer.put(";?");
    writer.put(string_terminator);
    return length;
}

std::size_t default_colour_set(int command, const std::uint16_t* channels, int digits, char* out)
{
    std::size_t length = 0;
    SequenceWriter writer{out, length};
    writer.put("\x1b]");
    writer.put_number(static_cast<unsigned>(command));
    writer.put(";");
    const unsigned values[3] = {channels[0], channels[1], channels[2]};
    put_rgb(writer, values, digits);
    return length;
}
