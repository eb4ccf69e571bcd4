// Arbitrary streams through the crunched decoder into a cell memory with guard bytes on both
// sides: whatever the stream holds, nothing is written outside the destination, no byte past
// the length is read (the stream is copied to a buffer of exactly its length, so AddressSanitizer
// sees any over-read), and the literals that open a stream land where they say.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "screens/crunched_decoder.h"

namespace {

constexpr std::size_t guard_bytes = 64;
constexpr std::uint8_t guard = 0xA5;

void check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    // The first two bytes choose where the destination starts and how long it is.
    const std::size_t offset = data[0] % 160;
    const std::size_t destination_size = 2 * (std::size_t{data[1]} * 16 + 1);
    data += 2;
    size -= 2;
    if (size > 65535) size = 65535;

    const std::vector<std::uint8_t> stream(data, data + size);
    std::vector<std::uint8_t> memory(guard_bytes + offset + destination_size + guard_bytes, guard);
    const std::span<std::uint8_t> destination(memory.data() + guard_bytes + offset, destination_size);
    decode_crunched_screen(stream.data(), destination, static_cast<std::uint16_t>(stream.size()));

    for (std::size_t byte = 0; byte < guard_bytes + offset; ++byte) check(memory[byte] == guard);
    for (std::size_t byte = guard_bytes + offset + destination_size; byte < memory.size(); ++byte) {
        check(memory[byte] == guard);
    }
    // Literals before the first code below 32 go to consecutive cells with attribute 0; within the
    // first row nothing later can write over them, since a line code moves to the next row.
    for (std::size_t cell = 0;
         cell < 80 && cell < stream.size() && stream[cell] >= 32 && 2 * cell + 1 < destination_size; ++cell) {
        check(destination[2 * cell] == stream[cell]);
        check(destination[2 * cell + 1] == 0);
    }
    return 0;
}
