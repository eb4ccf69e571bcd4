#pragma once

// A fresh machine with the application room (form, record, record file) back to its start.

#include <string_view>

#include "application/form_input.h"
#include "application/record_file.h"
#include "support/fresh_machine.h"

inline void fresh_application()
{
    fresh_machine();
    reset_application();
}

// A raw text holding exactly these bytes ("\0K\r"sv keeps its zero byte).
inline RawText raw_text_of(std::string_view bytes)
{
    RawText raw_text{};
    for (const char byte : bytes) append_char(raw_text, static_cast<std::uint8_t>(byte));
    return raw_text;
}

// The record's 438 bytes as the file holds them.
inline std::string_view record_bytes()
{
    return {reinterpret_cast<const char*>(&app_record), app_record_size};
}
