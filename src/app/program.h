#pragma once

// The program's sequence from start to exit; the ways it ends are the stops (src/stops).

#include <cstdint>

extern std::uint16_t start_mode;  // the mode word in force at start

// The whole run: intro, form, upload instructions, credits. Never returns.
[[noreturn]] void run_program();

// The program's own state back as at start, the stops' included, for tests.
void reset_program();
