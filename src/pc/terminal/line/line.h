#pragma once

// The line: the one descriptor the terminal platform reads keys from and writes updates to. It
// is the controlling terminal, /dev/tty, whose settings (termios) are remembered, put into raw
// mode and always given back as they were found; or any other descriptor the platform is handed
// (a socket or pipe), which has no terminal settings to change. Either way the line is
// non-blocking while the platform has it, and left as it was found when it is let go.

#include <cstddef>
#include <cstdint>

// Every call that sets the line up says whether it worked; on false, errno says why.
//
// Opens /dev/tty and takes it as the line. False when there is no controlling terminal, or
// line_take_terminal fails on it.
bool line_open_terminal();
// Takes an open terminal as the line: its settings are remembered, and it is made non-blocking.
// line_close() closes it. False, with the line left unused and the descriptor closed, when its
// settings cannot be read or its mode changed.
bool line_take_terminal(int descriptor);
// Takes an open descriptor as the line (not a terminal: raw mode does not apply), with the size
// of the terminal at its far end as told some other way (0 rows: not known). line_close() gives
// its blocking mode back; the descriptor stays open for its owner. False when it cannot be made
// non-blocking.
bool line_attach(int descriptor, std::uint16_t rows, std::uint16_t columns);

// The line is a board's telnet socket: every byte that goes to it has each 0xFF doubled (the
// loop's updates through line_escape_in_place, everything else through line_write_now), and what
// comes from it carries telnet's commands, which the loop takes out, and Ctrl-C, which no terminal
// driver turns into a signal there, which the loop makes the break key. Until the line is let go.
void line_use_telnet();
bool line_speaks_telnet();
// On a telnet line doubles every 0xFF of the first length bytes in place (the buffer has room
// for twice the length); elsewhere the bytes stay as they are. Returns the new length.
std::size_t line_escape_in_place(char* buffer, std::size_t length);
// Writes bytes, escaped on a telnet line, as far as the line takes them at once; the rest is
// lost. Async-signal-safe: for the words before a run begins and for the emergency restore.
void line_write_now(const char* bytes, std::size_t length);

// What the line takes and gives while the platform has it, never blocking: the loop's reads, its
// updates (already escaped for telnet) and its waits all come here.
//
// Reads what the line has now, up to room bytes: how many, 0 when nothing has come; -1 when the
// line is gone (end of file, an error).
std::ptrdiff_t line_read(std::uint8_t* bytes, std::size_t room);
// Writes what the line takes now of bytes already escaped: how many, 0 when it takes none now;
// -1 when the line is gone. Async-signal-safe.
std::ptrdiff_t line_write(const char* bytes, std::size_t length);

// What a wait found.
struct LineEvents {
    bool readable;  // something to read
    bool writable;  // room to write
    bool hung_up;   // the far end hung up or the line failed: what came before it is still read
};
// Waits until the line can be read (want_read) or written (want_write), the wake descriptor (-1:
// none; the signals' wake-up pipe, signals.h) can be read, or the deadline (the monotonic clock's ns, -1:
// none) passes. A line that is gone (on_line false) is not waited on: then only a signal or the deadline ends
// it.
LineEvents line_wait(bool on_line, bool want_read, bool want_write, int wake_descriptor,
                     std::int64_t deadline_ns);

// Raw mode as the keyboard needs it (again after SIGCONT). Nothing on a line that is no terminal.
// The settings are read back: false unless the terminal took every one of them.
bool line_enter_raw_mode();
// The settings as found, at once (TCSANOW: the program's own output has been sent already).
bool line_restore_mode();
// Throws away what the far end sent and nobody read (TCIFLUSH), so that nothing meant for the
// program lands at the shell prompt after it. Where that fails there is nothing more to do.
void line_discard_input();
void line_close();

int line_descriptor();
bool line_is_terminal();

// A line that is no terminal: the size its far end has said since (a door's caller, asked).
void line_set_size(std::uint16_t rows, std::uint16_t columns);

// The terminal's size; false when it does not say.
bool line_window_size(std::uint16_t& rows, std::uint16_t& columns);

// Restores the settings as found with async-signal-safe calls only, for the fatal-signal path.
// The words that give the terminal back are the caller's, ready-made, sent with line_write_now:
// the line knows no sequence.
void line_emergency_restore_mode();
