#pragma once

#include <cstdint>

// One screen of the program's data: a crunched screen stream and its length in bytes.
struct ScreenImage {
    const std::uint8_t* bytes;
    std::uint16_t length;
};
