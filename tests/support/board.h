#pragma once

// A bulletin board, as far as a door sees one: it writes DOOR32.SYS and runs the door, either on
// a pseudo-terminal of its own (Synchronet's "Standard" I/O: cooked, TERM=pc3, LANG unset, comm
// type 0) or on the caller's TCP connection (a socket door: comm type 2 and the socket's number
// on line 2). No real board is involved; this stands in for one.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/pty_session.h"

struct DropFile {
    int comm_type = 0;
    int handle = -1;
    unsigned minutes_left = 60;
    unsigned emulation = 1;  // ANSI
};

// DOOR32.SYS as a board writes it, CR LF ended.
std::string door32_sys(const DropFile& drop);
// Writes a file into the folder; false (and a test failure) when it cannot.
bool write_text_file(const std::string& folder, const std::string& name, const std::string& content);

// A PtySession's options for a native door with Standard I/O, as Synchronet runs one: an 80x50
// caller, the pty left cooked, TERM=pc3 with no LANG or COLORTERM, the terminal drawing code
// page 437 and answering questions, "zykeapp --door32 <folder>/DOOR32.SYS" in the folder.
PtyOptions synchronet_stdio_door(const std::string& folder);

// A board listening on a port of 127.0.0.1 for one caller. answer_call() accepts the connection,
// writes DOOR32.SYS with comm type 2 and the socket's number and starts zykeapp --door32 on it
// in a session of its own, with no terminal at all.
class SocketBoard {
public:
    // telnet: the board first asks the caller's telnet client for character mode (WILL ECHO,
    // WILL SUPPRESS-GO-AHEAD), as a telnet board does before any door runs.
    SocketBoard(const std::string& folder, DropFile drop = {}, bool telnet = false);
    ~SocketBoard();  // a door still running is killed (SIGKILL) and reaped
    SocketBoard(const SocketBoard&) = delete;
    SocketBoard& operator=(const SocketBoard&) = delete;

    int port() const
    {
        return port_;
    }
    bool answer_call(std::chrono::milliseconds timeout = 3s);
    // Further NAME=value settings for the door, as a board's own environment would carry them.
    std::vector<std::string> door_environment;
    pid_t pid() const
    {
        return pid_;
    }
    bool running();
    ProcessEnd wait_exit(std::chrono::milliseconds timeout = 5s);
    const std::string& standard_error();

private:
    void drain();

    std::string folder_;
    DropFile drop_;
    bool telnet_;
    int listener_ = -1;
    int port_ = 0;
    pid_t pid_ = -1;
    bool reaped_ = false;
    ProcessEnd end_{};
    int stderr_pipe_ = -1;
    std::string stderr_text_;
};

// Whether a process of this id is still there (a zombie counts as gone once reaped).
bool process_exists(pid_t pid);
