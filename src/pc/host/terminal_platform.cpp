// The terminal platform: the PC's display and keyboard on /dev/tty, or, for a bulletin board's
// door, on the socket the board hands over (door.h).
//
// The emulated display is brought up to date on the terminal whenever the program waits, for a
// key or for a retrace, and just before the process ends (terminal_loop.h). On a terminal that
// cannot keep up (a slow link), frames are skipped while updates are on their way or their
// answers outstanding; the emulated state keeps advancing on the frame clock, so a fade still
// ends on time and the last frame is exact.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/door/door.h"
#include "pc/door/door_session.h"
#include "pc/door/run_limits.h"
#include "pc/pc.h"
#include "pc/terminal/draw/presenter.h"
#include "pc/terminal/line/frame_clock.h"
#include "pc/terminal/line/line.h"
#include "pc/terminal/line/signals.h"
#include "pc/terminal/loop/loop_trace.h"
#include "pc/terminal/loop/terminal_loop.h"
#include "pc/terminal/probe/colour_depth.h"
#include "pc/trace/refuse_to_start.h"
#include "pc/trace/run_end.h"
#include "pc/trace/trace.h"

namespace {

// The longest the end of a run waits on a link that has stalled, all told.
constexpr std::int64_t shutdown_budget_ns = 1'000'000'000;

std::int64_t frame_epoch_ns;

bool time_up;

struct TimeLimit {
    std::int64_t at_ns;  // -1: never
    RunEnd cause;
};

// When the run's time is over, and which limit ends it: the door's time or its idle minutes,
// the idle limit, a stalled link. Of two at the same moment, the first named here.
TimeLimit time_limit()
{
    TimeLimit limit{-1, RunEnd::none};
    const auto earliest = [&limit](std::int64_t at_ns, RunEnd cause) {
        if (at_ns >= 0 && (limit.at_ns < 0 || at_ns < limit.at_ns)) limit = {at_ns, cause};
    };
    const std::int64_t door_ns = door_deadline_ns();
    earliest(door_ns, door_ns == door_minutes_end_ns() ? RunEnd::door_time : RunEnd::idle_limit);
    if (!door_settings.active && run_limits.idle_ns > 0)
        earliest(terminal_last_key_ns() + run_limits.idle_ns, RunEnd::idle_limit);
    const std::int64_t stalled_since = terminal_stalled_since_ns();
    if (run_limits.stall_ns > 0 && stalled_since >= 0)
        earliest(stalled_since + run_limits.stall_ns, RunEnd::stall_limit);
    return limit;
}

std::int64_t time_limit_ns()
{
    return time_limit().at_ns;
}

// The run's time is over: it ends as at a hang-up, and its end says why.
void check_time_limits()
{
    if (time_up) return;
    const TimeLimit limit = time_limit();
    if (limit.at_ns < 0 || monotonic_now_ns() < limit.at_ns) return;
    time_up = true;
    run_end_name(limit.cause);
    trace_note("end: the run's time is up (%s)", limit.cause == RunEnd::door_time    ? "the door's time"
                                                 : limit.cause == RunEnd::idle_limit ? "the idle limit"
                                                                                     : "the stall limit");
    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    char text[terminal_end_text_max];
    const int length = std::snprintf(text, sizeof text, "\x1b[%u;1H\r\nTime is up.\r\n", unsigned{rows});
    if (length > 0) terminal_set_end_text(text, static_cast<std::size_t>(length));
    pc_signal_os_break();
}

// The earlier of a deadline (-1: none) and the run's time limit.
std::int64_t with_time_limit(std::int64_t deadline_ns)
{
    const std::int64_t limit = time_limit_ns();
    if (limit >= 0 && (deadline_ns < 0 || limit < deadline_ns)) return limit;
    return deadline_ns;
}

// The run cannot begin: one line on standard error, "zykeapp: WHAT" and the system's reason
// when there is one, and status 1. Nothing has been drawn yet.
[[noreturn]] void cannot_start(const char* what, int error_number)
{
    if (error_number == 0) refuse_to_start("%s", what);
    refuse_to_start("%s: %s", what, std::strerror(error_number));
}

// The controlling terminal as the line; without one, the run ends before anything is changed.
void open_terminal_line()
{
    if (!line_open_terminal()) cannot_start("no terminal to run on", 0);
}

// The line of a door: the board's socket, or its pseudo-terminal like any controlling terminal.
void open_door_line()
{
    if (door_settings.socket_line) {
        if (!door_attach_socket()) cannot_start("the board's socket cannot be the line", errno);
    } else {
        open_terminal_line();
    }
    door_refuse_plain_ascii();
}

// Raw mode, and the signals that the run answers, before anything is drawn; a run that cannot
// have them ends at once with everything as it was found.
void take_terminal()
{
    signals_set_fatal_restore(terminal_emergency_give_back);
    if (!signals_install()) {
        const int error_number = errno;
        line_close();
        cannot_start("the signals cannot be handled", error_number);
    }
    if (!line_enter_raw_mode()) {
        const int error_number = errno;
        line_restore_mode();
        line_close();
        signals_restore();
        cannot_start("the terminal cannot be put in raw mode", error_number);
    }
}

const char* environment_text(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

// What the run starts from, before the terminal says more.
void trace_start(ColourDepth depth, GlyphEncoding encoding)
{
    if (!trace_on()) return;
    if (door_settings.active) {
        trace_note("start: a door on %s, %u minutes left",
                   door_settings.socket_line ? "the board's socket (telnet)" : "the controlling terminal",
                   static_cast<unsigned>(door_settings.minutes_left));
    } else {
        trace_note("start: the controlling terminal; TERM=%s COLORTERM=%s LANG=%s LC_CTYPE=%s LC_ALL=%s",
                   environment_text("TERM"), environment_text("COLORTERM"), environment_text("LANG"),
                   environment_text("LC_CTYPE"), environment_text("LC_ALL"));
    }
    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    trace_note("terminal: %ux%u, %s, %s until the terminal answers otherwise", unsigned{columns},
               unsigned{rows}, colour_depth_name(depth), glyph_encoding_name(encoding));
}

}  // namespace

void pc_start()
{
    // Before anything is changed, so that a trace file that cannot be written is refused first.
    trace_start_from_environment();
    run_end_reset();
    if (door_settings.active) {
        open_door_line();
    } else {
        open_terminal_line();
    }
    signals_reset_flags();
    time_up = false;
    if (door_settings.active) {
        // Raw CP437 whatever TERM and LANG say (a board sets neither for its caller), 16 colours
        // until the terminal says it is a CTerm.
        terminal_loop_reset(ColourDepth::ansi16, GlyphEncoding::cp437_board);
        trace_start(ColourDepth::ansi16, GlyphEncoding::cp437_board);
        door_begin_run();
    } else {
        const ColourDepth depth = detect_colour_depth();
        const GlyphEncoding encoding = detect_glyph_encoding();
        terminal_loop_reset(depth, encoding);
        trace_start(depth, encoding);
    }

    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    // The screen as found counts as 80x25 colour text, or 80x50 on a taller terminal.
    pc_reset_display(3, rows > 25 ? 50 : 25);

    take_terminal();
    // Asked now, in raw mode (an answer is never echoed), during the first fade, which draws
    // nothing: the answers are most likely in before the first screen, which never waits for
    // them. One write asks everything, fenced by the device attributes question that the
    // character set's question, or the door's, asks. A door's character set is CP437 whatever the
    // terminal; it asks its own questions.
    terminal_hold_output(true);
    terminal_take_over();
    if (door_settings.active) {
        door_ask_questions();
    } else {
        terminal_ask_charset();
    }
    terminal_hold_output(false);
    frame_epoch_ns = monotonic_now_ns();
}

void pc_wait_for_key()
{
    for (;;) {
        pc_check_os_break();
        terminal_feed_keys();
        if (pc_key_buffer_has_entry()) return;
        terminal_present();
        terminal_wait_for_events(with_time_limit(-1));
        check_time_limits();
    }
}

void pc_wait_frame()
{
    const std::int64_t deadline = next_frame_start_ns(frame_epoch_ns, monotonic_now_ns());
    while (monotonic_now_ns() < deadline) {
        terminal_wait_for_events(with_time_limit(deadline));
        check_time_limits();
    }
    terminal_present();
    pc_check_os_break();
}

void pc_beep()
{
    // A beep behind a long update on a stalled link waits for room rather than being lost.
    while (!terminal_add_output("\a", 1)) {
        terminal_wait_for_events(with_time_limit(-1));
        check_time_limits();
        pc_check_os_break();
    }
}

void pc_shutdown()
{
    terminal_give_back(monotonic_now_ns() + shutdown_budget_ns, true, true);
    const bool restored = line_restore_mode();
    const int error_number = errno;
    line_close();
    signals_restore_at_end();
    if (!restored) {
        char message[160];
        const int length = std::snprintf(message, sizeof message,
                                         "zykeapp: the terminal's settings could not be given back: %s\n",
                                         std::strerror(error_number));
        if (length > 0 && static_cast<std::size_t>(length) < sizeof message) {
            const ssize_t ignored = write(STDERR_FILENO, message, static_cast<std::size_t>(length));
            (void)ignored;
        }
    }
}

// The message comes after the signals are given back, so a reader that has gone away would kill
// the process with SIGPIPE before it could end with its status. SIGPIPE is held back for the write
// and the one it raised is taken away again: the message is then lost, and the status stands.
void pc_write_standard_output(const char* text, std::size_t length)
{
    trace_note("standard output: %.*s", static_cast<int>(length), text);
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool pending_before = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous_mask;
    pthread_sigmask(SIG_BLOCK, &broken_pipe, &previous_mask);
    while (length != 0) {
        const ssize_t written = write(STDOUT_FILENO, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
    if (!pending_before) {
        const timespec no_wait{};
        sigtimedwait(&broken_pipe, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
}

void pc_exit(std::uint8_t status)
{
    char note[run_end_text_max];
    run_end_describe(run_end_named(), status, note);
    trace_finish(note);
    std::exit(status);
}
