#pragma once

// The program's sequence from start to exit, and the ways it ends.

#include <cstdint>

extern std::uint16_t start_mode;     // the mode word in force at start
extern std::uint16_t pending_error;  // the error number of the last failed file operation

// The whole run: intro, form, upload instructions, credits. Never returns.
[[noreturn]] void run_program();

// Ends the process with status, through the console's last look at the break key.
[[noreturn]] void stop_program(std::uint8_t status);

// Ends the process with "Runtime error NNN at LOCATION." on standard output and number as status.
[[noreturn]] void error_stop(std::uint16_t number, const char* location);

// After every file operation and every echo: stops the program if pending_error is set. location
// names the operation that ran the check, in words a user can quote back to the group.
void check_io(const char* location);

// The program's own state back as at start, for tests.
void reset_program();
