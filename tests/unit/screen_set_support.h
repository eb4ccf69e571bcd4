#pragma once

// The four screens as the program holds them, decoded as the program draws them, next to the
// sources they were made from.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/memory/memory_platform.h"
#include "screen_crunch/phone_numbers.h"
#include "screen_crunch/screen_source.h"
#include "screens/screens.h"

inline constexpr std::uint8_t screen_untouched = 0xEE;

// A screen source of screens/, with the board's numbers as the build put them in.
inline ScreenSource load_screen_source(const char* name, std::string_view national = board_phone_national,
                                       std::string_view international = board_phone_international)
{
    const std::string path = std::string(ZYKE_SCREEN_SOURCES_DIR) + "/" + name + ".screen";
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    ScreenSource source = parse_screen_source(text.str(), path);
    place_phone_numbers(source, national, international);
    return source;
}

// The program's way: a text mode set, then the stream decoded into the cell memory.
inline void draw_screen(const ScreenImage& screen)
{
    memory_platform_reset();
    pc_set_video_mode(3);
    decode_crunched_screen(screen.bytes, std::span<std::uint8_t>(pc_cell_memory), screen.length);
}

// The whole cell memory with every byte marked, then the stream: shows which cells it writes.
// A written cell never keeps the mark as its attribute, since no screen sets the blink bit.
inline std::vector<std::uint8_t> marked_decode(const std::uint8_t* bytes, std::uint16_t length)
{
    std::vector<std::uint8_t> cells(pc_cell_memory_bytes, screen_untouched);
    decode_crunched_screen(bytes, cells, length);
    return cells;
}
