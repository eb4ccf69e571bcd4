#pragma once

// The controlling terminal, /dev/tty: opened once, put into raw mode, and always given back in
// the state it was found. All of the terminal's state lives in this one place.

#include <cstddef>
#include <cstdint>

// Opens /dev/tty and remembers its settings. False when there is no controlling terminal.
bool tty_open();
// Raw mode as the keyboard needs it (again after SIGCONT).
void tty_enter_raw_mode();
// The settings as found, at once (TCSANOW: the program's own output has been sent already).
void tty_restore_mode();
void tty_close();

int tty_descriptor();

// The terminal's size; false when it does not say.
bool tty_window_size(std::uint16_t& rows, std::uint16_t& columns);

// Restores the settings as found and gives back the cursor with async-signal-safe calls only,
// for a suspend and the fatal-signal path; end_of_run adds the line end of every end.
void tty_emergency_restore(bool end_of_run);
