#include "screens/crunched_decoder.h"

namespace {

enum : std::uint8_t {
    last_foreground_code = 15,
    last_background_code = 23,
    next_line_code = 24,
    space_run_code = 25,
    character_run_code = 26,
    blink_toggle_code = 27,
    first_literal = 32,
};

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
        if (code <= last_foreground_code) {
            attribute = static_cast<std::uint8_t>((attribute & 0xF0) | code);
        } else if (code <= last_background_code) {
            attribute = static_cast<std::uint8_t>((attribute & 0x8F) | ((code - 16) << 4));
        } else if (code == next_line_code) {
            line_start += row_bytes;
            position = line_start;
        } else if (code == space_run_code || code == character_run_code) {
            const std::size_t operands = code == space_run_code ? 1 : 2;
            if (bytes_left < operands) return;
            const std::size_t count = std::size_t{source[0]} + 1;
            const std::uint8_t character = code == space_run_code ? std::uint8_t{' '} : source[1];
            source += operands;
            bytes_left -= operands;
            fill_cells(destination, position, count, character, attribute);
            position += count * 2;
        } else if (code == blink_toggle_code) {
            attribute ^= 0x80;
        } else if (code >= first_literal) {
            fill_cells(destination, position, 1, code, attribute);
            position += 2;
        }
    }
}
