#pragma once

// A program run on a pseudo-terminal of its own, as a user's terminal emulator would run it: the
// pty is the program's controlling terminal (so /dev/tty is it), and everything the program
// writes to it is pumped into a VtermScreen, which a test reads back cell by cell. Keys go in as
// an xterm sends them. The parent keeps a descriptor of the terminal's own side open, so the
// terminal's settings can be compared before and after the run.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/vterm_screen.h"

using namespace std::chrono_literals;

// Keys as xterm sends them.
namespace keys {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view backspace = "\x7f";
inline constexpr std::string_view tab = "\t";
inline constexpr std::string_view escape = "\x1b";
inline constexpr std::string_view ctrl_c = "\x03";
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view f1 = "\x1bOP";
inline constexpr std::string_view f2 = "\x1bOQ";
inline constexpr std::string_view f3 = "\x1bOR";
inline constexpr std::string_view f4 = "\x1bOS";
inline constexpr std::string_view f5 = "\x1b[15~";
inline constexpr std::string_view f6 = "\x1b[17~";
inline constexpr std::string_view shift_f6 = "\x1b[17;2~";
}  // namespace keys

struct PtyOptions {
    std::string program;  // empty: the program named by $ZYKEAPP
    std::vector<std::string> arguments;
    int rows = 50;
    int columns = 80;
    // The window size the pseudo-terminal says, where it is not the screen's (0: the screen's): a
    // remote client may claim any size, and the screen read back stays small.
    int claimed_rows = 0;
    int claimed_columns = 0;
    // The whole environment of the program is these (an empty value leaves the variable out),
    // PATH, HOME (the working directory) and the sanitizers' own settings if the test has them.
    std::string term = "xterm-256color";
    std::string colorterm = "truecolor";
    std::string lang = "C.UTF-8";
    // Empty: a fresh temporary directory, removed with everything in it when the session ends.
    std::string working_directory;
    // Standard output: a pipe that the session collects (the default), the terminal, a file, or a
    // pipe whose reader has gone before the program writes.
    enum class Output { pipe, terminal, file, closed_pipe };
    Output standard_output = Output::pipe;
    std::string standard_output_file;            // for Output::file
    std::string standard_input;                  // empty: the terminal; otherwise a file opened read-only
    bool screen_utf8 = true;                     // the VtermScreen decodes UTF-8 (false: an 8-bit terminal)
    bool screen_follows_charset_switch = false;  // it takes ESC % G and ESC % @ (VtermScreen)
    // The terminal draws code page 437 bytes, as bulletin-board terminals do (SyncTERM).
    bool screen_cp437 = false;
    // Not 0: no program is started; the session is a caller's terminal connected over TCP to a
    // board listening on this port of 127.0.0.1 (see support/board.h).
    int connect_port = 0;
    // What the terminal says back to the program's queries: at once, as a local terminal does;
    // late, as a far terminal does (each reply answer_delay after the query was read); or never.
    enum class Replies { at_once, late, never };
    Replies replies = Replies::at_once;
    std::chrono::milliseconds answer_delay = 150ms;
    std::string lc_ctype;                  // LC_CTYPE for the program; empty leaves it out
    std::vector<std::string> environment;  // further NAME=value settings for the program
    // The terminal it plays (support/terminal_kinds.h); none: libvterm as it is.
    std::optional<TerminalKind> terminal;
};

std::string describe(const ProcessEnd& end);
inline void PrintTo(const ProcessEnd& end, std::ostream* out)
{
    *out << describe(end);
}
inline ProcessEnd exited_with(int status)
{
    return ProcessEnd{true, status, 0};
}

// Terminal settings, compared field by field (flags, control characters, speeds).
bool same_terminal_mode(const termios& a, const termios& b);
std::string describe(const termios& mode);

// The screen as text, row by row with row numbers, trailing blanks cut, and the cursor's place;
// what a failing test prints.
std::string screen_text(const VtermScreen& screen);

class PtySession {
public:
    explicit PtySession(PtyOptions options = {});
    ~PtySession();  // a program still running is killed (SIGKILL) and reaped
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    VtermScreen& screen()
    {
        return *screen_;
    }
    const VtermScreen& screen() const
    {
        return *screen_;
    }
    const std::string& directory() const
    {
        return directory_;
    }
    pid_t pid() const
    {
        return pid_;
    }
    // Everything the program wrote to the terminal so far, as it came.
    const std::string& terminal_output() const
    {
        return terminal_output_;
    }
    // When each chunk of terminal output arrived: the byte count so far after it, and the time.
    struct Arrival {
        std::size_t bytes;
        std::chrono::steady_clock::time_point time;
    };

    // Reads what the program has written, waiting up to `wait` for something to come, and feeds
    // it to the screen. Returns the number of bytes taken.
    std::size_t pump(std::chrono::milliseconds wait = 0ms);
    // Reads the terminal's side no faster than this (0: as fast as it comes), as a slow link.
    void set_read_rate(std::size_t bytes_per_second);
    // The pseudo-terminal says a new window size (with its SIGWINCH) and the screen stays as it
    // is, as a client that claims sizes it does not have.
    void claim_size(int rows, int columns);
    // Called after each chunk fed to the screen (for measurements).
    void on_output(std::function<void()> callback)
    {
        on_output_ = std::move(callback);
    }

    void send(std::string_view bytes);
    // Sends every reply still held back for its delay, now.
    void send_replies_now();
    // Replies the terminal has made and not yet sent.
    std::size_t replies_held() const
    {
        return replies_.size();
    }
    // Bytes sent to the program that it has not read: what a shell after it would read.
    std::size_t unread_input() const;
    // Sends the bytes one at a time, pumping output between them, as a typist would.
    void type(std::string_view text, std::chrono::milliseconds gap = 2ms);

    // Pumps output until the condition holds. On timeout, a test failure naming `what`, with the
    // screen as text; returns false.
    bool wait_until(const std::function<bool(const VtermScreen&)>& condition, std::string_view what,
                    std::chrono::milliseconds timeout = 3s);
    // Pumps output until the program has written nothing for `quiet`.
    void settle(std::chrono::milliseconds quiet = 60ms, std::chrono::milliseconds timeout = 3s);

    // The window takes a new size: the terminal's screen and the pty's size, which sends the
    // program SIGWINCH.
    void resize(int rows, int columns);

    // Without reading the terminal: waits until the program is blocked in a wait that has no
    // deadline (it has done all it can until a key, a signal or room on the terminal comes). On
    // timeout, a test failure naming `what`; returns false.
    bool wait_until_idle(std::string_view what, std::chrono::milliseconds timeout = 5s);

    void send_signal(int number);
    // Another program (a shell, while this one is stopped) writes on the same terminal.
    void write_as_another_program(std::string_view bytes);
    // Pumps output until the program is stopped (by SIGSTOP or its like). On timeout, a test
    // failure; returns false.
    bool wait_until_stopped(std::chrono::milliseconds timeout = 5s);
    // The terminal goes away: the master side is closed (the program's side is hung up).
    void close_master();
    bool master_open() const
    {
        return master_ >= 0;
    }

    // Pumps output until the program ends, for at most `timeout`; an unfinished program gives a
    // test failure and a ProcessEnd with status -1.
    ProcessEnd wait_exit(std::chrono::milliseconds timeout = 5s);
    bool running();

    // The terminal's settings now, read on the parent's descriptor of the program's side.
    termios terminal_mode() const;
    // The settings it had when the program started.
    const termios& initial_terminal_mode() const
    {
        return initial_mode_;
    }

    // What the program wrote to standard output and standard error (pipes; read so far).
    const std::string& standard_output();
    const std::string& standard_error();

    // The program's CPU time so far (user + system), from /proc while it runs.
    std::chrono::nanoseconds cpu_time() const;

    // A file's whole content in the working directory; empty when it cannot be read.
    std::string read_file(const std::string& name) const;
    // The names in the working directory, sorted.
    std::vector<std::string> directory_entries() const;

private:
    void drain_pipes();
    void connect_to_board();
    // Takes the screen's new replies and sends those that are due.
    void serve_replies(bool all_now);

    struct Reply {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    std::vector<Reply> replies_;
    std::string made_replies_;  // the screen's replies not yet taken into replies_

    PtyOptions options_;
    std::unique_ptr<VtermScreen> screen_;
    std::string directory_;
    bool own_directory_ = false;
    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;  // the parent's descriptor of the program's side
    int stdout_pipe_ = -1;
    int stderr_pipe_ = -1;
    termios initial_mode_{};
    bool reaped_ = false;
    ProcessEnd end_{};
    std::string terminal_output_;
    std::string stdout_text_;
    std::string stderr_text_;
    std::size_t read_rate_ = 0;
    std::chrono::steady_clock::time_point rate_start_{};
    std::size_t rate_bytes_ = 0;
    std::function<void()> on_output_;
};

// Runs a program with no controlling terminal at all: a new session, standard input /dev/null,
// standard output and standard error collected. For the start-up refusal.
struct DetachedRun {
    ProcessEnd end;
    std::string standard_output;
    std::string standard_error;
};
DetachedRun run_without_terminal(const std::string& program, const std::string& directory,
                                 std::chrono::milliseconds timeout = 5s);

// The program under test: $ZYKEAPP (a test failure when it is not set).
std::string program_under_test();

// A fresh empty directory under $TMPDIR (or /tmp), removed with its content by the destructor.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string& path() const
    {
        return path_;
    }

private:
    std::string path_;
};
