#pragma once

// zykeapp as a bulletin board's door: `zykeapp --door32 FILE`, FILE the board's DOOR32.SYS.
//
// The drop file says what the line is: the controlling terminal (comm type 0 or 1, or no handle),
// as under a board that runs its doors on a pseudo-terminal, or a socket the board hands over
// (comm type 2 with a handle), which carries telnet. Everything about the file and the command
// line is settled before the terminal is touched.

#include <cstdint>

struct DoorSettings {
    bool active;       // run as a door
    bool socket_line;  // the line is door_settings.socket, not /dev/tty
    int socket;
    std::uint32_t minutes_left;
    bool ascii_only;  // the caller's emulation is plain ASCII
};

extern DoorSettings door_settings;

// No arguments: the program as always. "--door32 FILE": the door. "--idle-limit SECONDS" and
// "--stall-limit SECONDS", with either, set run_limits (run_limits.h). Each option's value comes
// after "=" or as the next word (getopt_long, which also takes an option's unambiguous start).
// "--help" and "--version" (-h, -V) write to standard output and end with status 0. Anything
// else, or a drop file that is missing or malformed, ends the process with one line on standard
// error (naming the file and the line) and status 1.
void door_read_command_line(int argc, char** argv);
