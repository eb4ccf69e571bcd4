#include "screens/crunched_decoder.h"

#include "screens/crunched_codes.h"

namespace {

constexpr std::size_t row_bytes = 160;

// Writes count cells from byte offset position, clipped at the destination's end.
void fill_cells(std::span<std::uint8_t> destination, std::size_t position, std::size_t count,
                std::uint8_t character, std::uint8_t attribute)
{
    if (position >= destination.size()) return;
    const std::size_t room = (destination.size() - position) / 2;
    std::uint8_t* cell = destination.data() + position;
    for (std::size_t left = count < room ? count : room; left != 0; --left) {
        *cell++ = character;
        *cell++ = attribute;
    }
}

}  // namespace

void decode_crunched_screen(const std::uint8_t* source, std::span<std::uint8_t> destination,
                            std::uint16_t length)
{
    std::uint8_t attribute = 0;
    std::size_t position = 0;
    std::size_t line_start = 0;
    std::size_t bytes_left = length;
    while (bytes_left != 0) {
        const std::uint8_t code = *source++;
        --bytes_left;
        if (code <= crunched_last_foreground) {
            attribute = static_cast<std::uint8_t>((attribute & 0xF0) | code);
        } else if (code <= crunched_last_background) {
            attribute =
                static_cast<std::uint8_t>((attribute & 0x8F) | ((code - crunched_first_background) << 4));
        } else if (code == crunched_next_line) {
            line_start += row_bytes;
            position = line_start;
        } else if (code == crunched_space_run || code == crunched_character_run) {
            const std::size_t operands = code == crunched_space_run ? 1 : 2;
            if (bytes_left < operands) return;
            const std::size_t count = std::size_t{source[0]} + 1;
            const std::uint8_t character = code == crunched_space_run ? std::uint8_t{' '} : source[1];
            source += operands;
            bytes_left -= operands;
            fill_cells(destination, position, count, character, attribute);
            position += count * 2;
        } else if (code == crunched_blink_toggle) {
            attribute ^= 0x80;
        } else if (code >= crunched_first_literal) {
            fill_cells(destination, position, 1, code, attribute);
            position += 2;
        }
    }
}
