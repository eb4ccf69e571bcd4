#include "pc/door/door_session.h"

#include <cstdint>
#include <cstdlib>

#include "pc/door/door.h"
#include "pc/door/door_time.h"
#include "pc/door/run_limits.h"
#include "pc/pc.h"
#include "pc/terminal/line/frame_clock.h"
#include "pc/terminal/line/line.h"
#include "pc/terminal/loop/terminal_loop.h"
#include "pc/terminal/probe/cterm.h"
#include "pc/trace/trace.h"

namespace {

struct DoorSession {
    std::int64_t start_ns;
    bool attributes_asked;  // the device attributes question is out
    bool size_asked;        // a socket's caller was asked for the size, and no answer came yet
    bool size_known;        // the caller's size is known: a pty's, or a socket's caller's answer
    bool status_row_hidden;
};

DoorSession session;

// A CTerm whose status row takes a row of its mode is told to hide it, so that the door has the
// whole mode (25 rows, not 24), and every end shows it again. Once the terminal is known to be a
// CTerm and its size is known, whichever answer comes last.
void hide_status_row_of_cterm()
{
    if (!terminal_is_cterm() || !session.size_known || session.status_row_hidden) return;
    std::uint16_t rows, columns;
    if (!line_window_size(rows, columns) || !cterm_status_row_shown(rows)) return;
    if (!terminal_add_output(cterm_hide_status_row, sizeof cterm_hide_status_row - 1)) return;
    session.status_row_hidden = true;
    terminal_set_restore_extra(cterm_show_status_row, sizeof cterm_show_status_row - 1);
    trace_note("door: the CTerm's status row hidden, %u rows become %u; every end shows it again",
               unsigned{rows}, unsigned{rows} + 1);
    // A socket's size is the one the caller said; a pty's is the board's, which its own telnet
    // keeps up to date if the terminal says more.
    if (!line_is_terminal()) {
        line_set_size(static_cast<std::uint16_t>(rows + 1), columns);
        terminal_resize();
    }
}

// A door's caller said how large its terminal is: the cursor's place at the far corner.
bool take_size_answer(const TerminalAnswer& answer)
{
    if (!session.size_asked || answer.parameter_count != 2 || answer.parameters[1] < 1) return false;
    session.size_asked = false;
    // The question asked for row and column 999; a terminal never says more.
    const auto limited = [](std::uint32_t value) {
        return static_cast<std::uint16_t>(value < 999 ? value : 999);
    };
    line_set_size(limited(answer.parameters[0]), limited(answer.parameters[1]));
    terminal_resize();
    session.size_known = true;
    hide_status_row_of_cterm();
    return true;
}

bool take_answer(const TerminalAnswer& answer)
{
    if (answer.kind == TerminalAnswerKind::cursor_position) return take_size_answer(answer);
    if (answer.kind != TerminalAnswerKind::device_attributes || !session.attributes_asked) return false;
    // The loop has looked at the answer first (terminal_is_cterm).
    if (terminal_is_cterm()) {
        terminal_set_colour_depth(ColourDepth::truecolour);
        hide_status_row_of_cterm();
    }
    return true;
}

bool answer_due()
{
    return session.size_asked;
}

const TerminalAnswerTaker answer_taker{take_answer, answer_due};

}  // namespace

bool door_attach_socket()
{
    if (!line_attach(door_settings.socket, 25, 80)) return false;
    line_use_telnet();
    return true;
}

void door_refuse_plain_ascii()
{
    if (!door_settings.ascii_only) return;
    static const char message[] = "Sorry, this door needs an ANSI terminal.\r\n";
    line_write_now(message, sizeof message - 1);
    line_close();
    std::exit(1);
}

void door_begin_run()
{
    session = DoorSession{};
    terminal_set_answer_taker(&answer_taker);
    session.start_ns = monotonic_now_ns();
}

void door_ask_questions()
{
    static const char device_attributes[] = "\x1b[c";
    if (!terminal_add_output(device_attributes, sizeof device_attributes - 1)) return;
    session.attributes_asked = true;
    trace_note("asked: the device attributes (a CTerm gets 24-bit colour)");
    if (line_is_terminal()) {
        session.size_known = true;
        return;
    }
    static const char size_question[] = "\x1b[s\x1b[999;999H\x1b[6n\x1b[u";
    if (terminal_add_output(size_question, sizeof size_question - 1)) {
        session.size_asked = true;
        trace_note("asked: the size (the cursor's place after a move to row and column 999)");
    }
}

std::int64_t door_minutes_end_ns()
{
    if (!door_settings.active) return -1;
    return door_minutes_end_after(session.start_ns, door_settings.minutes_left);
}

std::int64_t door_deadline_ns()
{
    if (!door_settings.active) return -1;
    // The sysop's idle limit, when one is given, in place of the door's own ten minutes.
    const std::int64_t idle_limit_ns = run_limits.idle_ns > 0 ? run_limits.idle_ns : door_idle_limit_ns;
    return door_time_limit_ns(session.start_ns, door_settings.minutes_left, terminal_last_key_ns(),
                              idle_limit_ns);
}
