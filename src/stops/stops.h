#pragma once

// The ways a run ends: the plain stop, the error stop and the check that triggers it. They sit
// below the console: the console's last look at the break key reaches them as a hook, so the
// console can stop the program without the stops knowing the console.

#include <cstdint>

extern std::uint16_t pending_error;  // the error number of the last failed file operation

// Ends the process with status, through the closing hook (the console's last look at the break
// key) and the platform's shutdown.
[[noreturn]] void stop_program(std::uint8_t status);

// Ends the process with "Runtime error NNN at LOCATION." on standard output and number as status.
[[noreturn]] void error_stop(std::uint16_t number, const char* location);

// After every file operation and every echo: stops the program if pending_error is set. location
// names the operation that ran the check, in words a user can quote back to the group.
void check_io(const char* location);

// Run by every stop before the platform shuts down; null runs nothing. The console sets it when it
// opens, so that a break still pending turns the stop into a break stop.
void set_closing_hook(void (*hook)());

// No error pending and no closing hook, for tests.
void reset_stops();
