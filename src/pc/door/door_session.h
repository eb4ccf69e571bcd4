#pragma once

// A door's run on its line (door.h has its settings): the board's socket attached as the line,
// a caller with a plain ASCII terminal turned away, the questions a door asks its caller's
// terminal and their answers, and the caller's time.

#include <cstdint>

// The board's socket as the line, at 80x25 until the caller's terminal says its size. False
// (errno says why) when the line cannot take it.
bool door_attach_socket();
// A caller whose terminal speaks plain ASCII gets one line, and the door ends (status 1) before
// anything else is sent.
void door_refuse_plain_ascii();
// After the loop's reset: telnet on a socket, the door's answers taken, the caller's time begun.
void door_begin_run();
// Asked once at start: the device attributes (a CTerm, SyncTERM, then gets 24-bit colour) and,
// on a line that is no terminal, the size (the cursor's place after a move to the far corner).
// The answers come whenever they come; nothing waits for them.
void door_ask_questions();
// When the caller's time is over (the board's minutes, or ten minutes without a key, or the idle
// limit given in their place); -1 outside a door. The run's time limits act on it.
std::int64_t door_deadline_ns();
// When the board's minutes alone are over; -1 outside a door. Equal to door_deadline_ns when it
// is they that end the run, not the time without a key.
std::int64_t door_minutes_end_ns();
