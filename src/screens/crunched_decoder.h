#pragma once

#include <cstdint>
#include <span>

// Decodes a crunched screen stream straight into cell memory, in one pass. destination starts at
// the first cell to write and ends where the cell memory ends: cells past its end are dropped.
// A stream whose length ends inside a run's operands drops that run and reads nothing more.
void decode_crunched_screen(const std::uint8_t* source, std::span<std::uint8_t> destination,
                            std::uint16_t length);
