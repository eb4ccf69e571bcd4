#pragma once

// The line: the one descriptor the terminal platform reads keys from and writes updates to. It
// is the controlling terminal, /dev/tty, whose settings (termios) are remembered, put into raw
// mode and always given back as they were found; or any other descriptor the platform is handed
// (a socket or pipe), which has no terminal settings to change. Either way the line is
// non-blocking while the platform has it, and left as it was found when it is let go.

#include <cstddef>
#include <cstdint>

// Opens /dev/tty and remembers its settings. False when there is no controlling terminal.
bool line_open_terminal();
// Takes an open descriptor as the line (not a terminal: raw mode does not apply), with the size
// of the terminal at its far end as told some other way (0 rows: not known). line_close() gives
// its blocking mode back; the descriptor stays open for its owner.
void line_attach(int descriptor, std::uint16_t rows, std::uint16_t columns);

// Raw mode as the keyboard needs it (again after SIGCONT). Nothing on a line that is no terminal.
void line_enter_raw_mode();
// The settings as found, at once (TCSANOW: the program's own output has been sent already).
void line_restore_mode();
// Throws away what the far end sent and nobody read (TCIFLUSH), so that nothing meant for the
// program lands at the shell prompt after it.
void line_discard_input();
void line_close();

int line_descriptor();
bool line_is_terminal();

// A line that is no terminal: the size its far end has said since (a door's caller, asked).
void line_set_size(std::uint16_t rows, std::uint16_t columns);

// The terminal's size; false when it does not say.
bool line_window_size(std::uint16_t& rows, std::uint16_t& columns);

// Restores the settings as found and gives back the cursor with async-signal-safe calls only,
// for the fatal-signal path, then writes give_back (the cursor's shape and the colours, written
// out ahead); end_of_run adds the line end of every end.
void line_emergency_restore(const char* give_back, std::size_t give_back_length, bool end_of_run);
