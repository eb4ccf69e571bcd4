#pragma once

// A program seen through a link, as a remote applicant sees it. The program runs on a
// pseudo-terminal of its own; a relay reads the program's side at once and holds what it read,
// as sshd does with its channel window and the network with its buffers, and hands it to a far
// terminal (libvterm) no faster than the link's rate, each byte a delay later. The terminal's
// answers to queries (DSR and the like) travel back after the same delay, or never, for a
// terminal that does not answer.
//
// The command can be the program itself (the link is then the relay alone) or a client such as
// `ssh -tt` (the link is then whatever lies behind it, and the relay's rate is usually 0).
// Nothing here is a test assertion: each call says whether it worked, so that benchmarks and
// stand-alone trial programs can use it as well as tests.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"
#include "support/vterm_screen.h"

struct LinkOptions {
    std::vector<std::string> command;  // argv; the first is a path or a name found on PATH
    // The environment is PATH, HOME (the working directory), TERM, COLORTERM, LANG (an empty
    // value leaves it out), the sanitizers' settings if set here, and these NAME=VALUE entries.
    std::string term = "xterm-256color";
    std::string colorterm = "truecolor";
    std::string lang = "C.UTF-8";
    std::vector<std::string> environment;
    std::string working_directory;  // must exist
    std::string standard_error_file = "/dev/null";
    int rows = 50;
    int columns = 80;
    // Bytes a second from the program to the terminal (0: as they come): they go one after
    // another, as over a serial line or a bottleneck, so that no burst is faster than the rate.
    std::size_t rate = 0;
    // Milliseconds that every byte takes to cross, each way: the program's output to the
    // terminal, the terminal's answers and the keys typed on it to the program.
    int delay_ms = 0;
    bool answers = true;  // false: the terminal never answers (its answers are dropped)
    // The terminal it plays (support/terminal_kinds.h); none: libvterm as it is.
    std::optional<TerminalKind> terminal;
};

class LinkSession {
public:
    using Clock = std::chrono::steady_clock;

    explicit LinkSession(LinkOptions options);
    ~LinkSession();  // the command's process group, if still there, is killed (SIGKILL) and reaped
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // Empty when the command started; otherwise why it did not.
    const std::string& error() const
    {
        return error_;
    }
    VtermScreen& screen()
    {
        return *screen_;
    }
    pid_t pid() const
    {
        return pid_;
    }

    // Runs the relay for `wait`: reads all the program's side holds, hands the terminal what the
    // rate allows, sends its answers back. Returns the bytes handed to the terminal.
    std::size_t pump(std::chrono::milliseconds wait);
    // Pumps until the condition holds; false after `timeout`.
    bool wait_until(const std::function<bool(const VtermScreen&)>& condition,
                    std::chrono::milliseconds timeout);
    // Pumps until nothing has reached the terminal for `quiet` and the relay holds nothing.
    // False when that did not happen within `timeout`.
    bool settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout = 60s);

    void send(std::string_view bytes);  // keys, as typed on the far terminal (not rate-limited)
    void send_signal(int number);       // to the command's process

    // Waits for the command to end and for the link to hand over everything it still holds.
    // A ProcessEnd with status -1 when the command is still running after `timeout`.
    ProcessEnd wait_exit(std::chrono::milliseconds timeout);
    bool running();

    // Bytes the relay has read from the program's side, and handed to the terminal, so far.
    std::size_t bytes_read() const
    {
        return read_total_;
    }
    std::size_t bytes_delivered() const
    {
        return delivered_total_;
    }
    std::size_t answers_sent() const
    {
        return answers_sent_;
    }
    std::size_t answers_dropped() const
    {
        return answers_dropped_;
    }
    // When the relay first read something from the program, and when the terminal last got
    // something (the epoch zero when nothing came yet).
    Clock::time_point first_read() const
    {
        return first_read_;
    }
    Clock::time_point last_delivery() const
    {
        return last_delivery_;
    }
    // Each read from the program's side: the time and the byte count.
    struct Read {
        Clock::time_point time;
        std::size_t bytes;
    };
    const std::vector<Read>& reads() const
    {
        return reads_;
    }
    // Everything handed to the terminal so far, as it came.
    const std::string& delivered() const
    {
        return delivered_;
    }

private:
    void read_program_side();
    void deliver(Clock::time_point now);
    void send_answers();
    void send_due(Clock::time_point now);
    void write_now(std::string_view bytes);

    LinkOptions options_;
    std::unique_ptr<VtermScreen> screen_;
    std::string error_;
    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    bool program_side_closed_ = false;
    ProcessEnd end_{};

    std::string queue_;  // read from the program, not yet handed to the terminal
    std::size_t queue_start_ = 0;
    // The times at which pieces of the queue leave the rate's line: from `start` to `end`, in
    // proportion, for `bytes` bytes (the first `handed` of them handed to the terminal).
    struct Piece {
        Clock::time_point start;
        Clock::time_point end;
        std::size_t bytes;
        std::size_t handed;
    };
    std::deque<Piece> pieces_;
    Clock::time_point line_free_{};  // when the rate's line has sent all it holds
    std::string answers_;            // from the terminal, not yet written to the program's side
    // What goes to the program's side once the delay is over.
    struct Due {
        Clock::time_point time;
        std::string bytes;
    };
    std::deque<Due> to_program_;

    std::size_t read_total_ = 0;
    std::size_t delivered_total_ = 0;
    std::size_t answers_sent_ = 0;
    std::size_t answers_dropped_ = 0;
    Clock::time_point first_read_{};
    Clock::time_point last_delivery_{};
    std::vector<Read> reads_;
    std::string delivered_;
};
