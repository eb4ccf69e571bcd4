#pragma once

// The few control sequences the platform sends outside the presenter's updates.

// While the program runs: no autowrap, so a cell in the last column never scrolls the terminal.
inline constexpr char terminal_enter[] = "\x1b[?7l";
// Given back at every end: synchronized output off, attributes reset, cursor shown, autowrap on.
inline constexpr char terminal_leave[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?7h";
inline constexpr char terminal_bell[] = "\a";
