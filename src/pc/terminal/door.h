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

// No arguments: the program as always. "--door32 FILE": the door. Anything else, or a drop
// file that is missing or malformed, ends the process with one line on standard error (naming the
// file and the line) and status 1.
void door_read_command_line(int argc, char** argv);

// With no key for this long a caller has left the door (ten minutes).
inline constexpr std::int64_t door_idle_limit_ns = 600'000'000'000;

// When the run ends for want of time: the minutes left after start, or the idle limit after the
// last key, whichever comes first.
std::int64_t door_time_limit_ns(std::int64_t start_ns, std::uint32_t minutes_left, std::int64_t last_key_ns);
