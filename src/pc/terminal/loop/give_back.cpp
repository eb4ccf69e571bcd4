// Every end of the terminal's run: the give-back at the end of a run and before a suspend, the
// return from a suspend, and the emergency give-back of a fatal signal. What the program took
// over of the terminal (the colours and the cursor's shape of colour_takeover.h) is written back
// here, and nothing the terminal says after it reaches the shell.

#include <csignal>
#include <cstring>

#include "pc/pc.h"
#include "pc/terminal/draw/sequence_boundary.h"
#include "pc/terminal/line/frame_clock.h"
#include "pc/terminal/line/line.h"
#include "pc/terminal/loop/loop_state.h"
#include "pc/terminal/loop/terminal_loop.h"
#include "pc/terminal/probe/colour_takeover.h"
#include "pc/trace/trace.h"

namespace {

// The longest a suspend waits for the terminal to take the restore.
constexpr std::int64_t suspend_budget_ns = 1'000'000'000;
// At the end, the longest wait for the answer to the character set question.
constexpr std::int64_t charset_answer_wait_ns = 250'000'000;

// The sequences that every end gives back beyond the presenter's own.
std::size_t append_charset_give_back(char* out)
{
    if (!terminal.questions.switch_back_owed) return 0;
    std::memcpy(out, charset_probe_utf8_switch_back, sizeof charset_probe_utf8_switch_back - 1);
    return sizeof charset_probe_utf8_switch_back - 1;
}

// The restore after what is left of the update (its room is always kept at the buffer's end),
// and at the end of a run the line end the DOS shell writes before its prompt.
void append_restore(bool end_of_run)
{
    if (terminal.output.update_sent == terminal.output.update_length)
        terminal.output.update_length = terminal.output.update_sent = 0;
    const std::size_t start = terminal.output.update_length;
    std::memcpy(terminal.output.update + terminal.output.update_length, presenter_restore_terminal,
                sizeof presenter_restore_terminal - 1);
    terminal.output.update_length += sizeof presenter_restore_terminal - 1;
    terminal.output.update_length +=
        append_charset_give_back(terminal.output.update + terminal.output.update_length);
    std::memcpy(terminal.output.update + terminal.output.update_length, terminal.output.restore_extra,
                terminal.output.restore_extra_length);
    terminal.output.update_length += terminal.output.restore_extra_length;
    // The colours and the cursor's shape, whether or not the last frame got out.
    std::size_t colours_length = 0;
    const char* colours = colour_give_back(terminal.probe.colours, colours_length);
    std::memcpy(terminal.output.update + terminal.output.update_length, colours, colours_length);
    terminal.output.update_length += colours_length;
    if (end_of_run) {
        std::memcpy(terminal.output.update + terminal.output.update_length, terminal.output.end_text,
                    terminal.output.end_text_length);
        terminal.output.update_length += terminal.output.end_text_length;
    }
    terminal.output.update_length =
        start + line_escape_in_place(terminal.output.update + start, terminal.output.update_length - start);
}

// Answers still on their way would reach the shell, whose terminal driver echoes them. A
// terminal that answers is waited for until every question it was asked is answered, up to the
// deadline: how long the last answers take is not known from the round trips measured before (the
// last update may be the largest, and a link's buffers fill). One that has not answered yet may
// only be slow: it gets about one round trip. What comes meanwhile is taken out of the input.
void wait_for_outstanding_answers(std::int64_t deadline_ns)
{
    const std::int64_t after_restore = monotonic_now_ns();
    std::int64_t answers_until = deadline_ns;
    if (pacing_mode(terminal.pacing) != PacingMode::on) {
        answers_until = after_restore + pacing_answer_wait_ns(terminal.pacing, after_restore);
        if ((terminal.questions.charset_asked || colour_takeover_answers_due(terminal.probe.colours)) &&
            answers_until < after_restore + charset_answer_wait_ns) {
            answers_until = after_restore + charset_answer_wait_ns;
        }
        if (answers_until > deadline_ns) answers_until = deadline_ns;
    }
    while (terminal_answers_due() && !terminal.output.lost && monotonic_now_ns() < answers_until) {
        terminal_wait_on_line(answers_until);
    }
}

// What the terminal sent and nobody read is thrown away, and no answer is counted on any more.
void forget_unread_input()
{
    line_discard_input();
    terminal.input.length = 0;
    terminal_reset_parser();
    pacing_forget(terminal.pacing);
    palette_repaint_forget(terminal.repaint);
    terminal.questions.charset_asked = terminal.questions.charset_after_switch = false;
    terminal.questions.switch_back_owed =
        terminal_probe_utf8_switched(terminal.probe);  // a suspend's continue switches again
}

}  // namespace

void terminal_emergency_give_back()
{
    if (!terminal.output.lost && terminal_update_pending()) {
        const std::size_t end =
            sequence_boundary(terminal.output.update, terminal.output.update_length,
                              terminal.output.update_sent, terminal.drawing.encoding == GlyphEncoding::utf8);
        std::size_t sent = terminal.output.update_sent;
        while (sent < end) {
            const std::ptrdiff_t written = line_write(terminal.output.update + sent, end - sent);
            if (written <= 0) break;
            sent += static_cast<std::size_t>(written);
        }
    }
    if (!terminal.output.lost) {
        char back[sizeof charset_probe_utf8_switch_back];
        line_write_now(back, append_charset_give_back(back));
        line_write_now(terminal.output.restore_extra, terminal.output.restore_extra_length);
    }
    std::size_t length = 0;
    const char* colours = colour_give_back(terminal.probe.colours, length);
    line_emergency_restore_mode();
    line_write_now(presenter_restore_terminal, sizeof presenter_restore_terminal - 1);
    line_write_now(colours, length);
    line_write_now(presenter_end_line, sizeof presenter_end_line - 1);
}

void terminal_give_back(std::int64_t deadline_ns, bool last_frame, bool end_of_run)
{
    if (terminal.output.lost) return;
    trace_note("give back: %s",
               end_of_run ? "the end of the run, the last frame, the restore" : "the restore, before a stop");
    const std::int64_t now = monotonic_now_ns();
    const std::int64_t frames_until = now + (deadline_ns - now) / 2;
    terminal_drain_until(frames_until);
    if (end_of_run) presenter_end(terminal.drawing.shown);
    // The last frame stays on the terminal after the run, in the terminal's own palette: it is
    // drawn again in the depth found at start, once the entries are back.
    if (end_of_run && terminal.drawing.depth == ColourDepth::palette) terminal_leave_palette_path();
    if (last_frame && !terminal_update_pending() && !terminal.output.lost && pc_display.mode_changes != 0) {
        terminal_make_update(false);
        terminal_drain_until(frames_until);
    }
    if (terminal.output.lost) return;
    terminal_cut_update();
    append_restore(end_of_run);
    terminal_drain_until(deadline_ns);
    wait_for_outstanding_answers(deadline_ns);
    forget_unread_input();
}

void terminal_suspend()
{
    trace_note("suspend: stopped from outside; the terminal is given back");
    terminal_give_back(monotonic_now_ns() + suspend_budget_ns, false, false);
    // Stopped all the same if the settings would not go back: the stop was asked for from outside.
    line_restore_mode();
    raise(SIGSTOP);
}

void terminal_resume()
{
    // Whatever ran while the program was stopped may have changed the modes, the size and the
    // screen: raw mode again, and a full redraw at the size the terminal has now. The rest of an
    // old update is never sent (a stop from outside may have come in the middle of one), nor
    // counted on for an answer.
    trace_note("continue: raw mode again and a full redraw");
    terminal_cut_update();
    pacing_forget(terminal.pacing);
    palette_repaint_forget(terminal.repaint);
    // A terminal that no longer takes raw mode would echo the keys and wait for lines.
    if (!line_enter_raw_mode()) {
        terminal_lose_line();
        return;
    }
    if (terminal_probe_utf8_switched(terminal.probe))
        terminal_add_output(charset_probe_utf8_switch, sizeof charset_probe_utf8_switch - 1);
    // The colours were given back for the stop: the default colours and the cursor shape are set
    // again, and the palette's entries before the redraw shows them.
    char colours[colour_take_over_max];
    terminal_add_output(colours, colour_takeover_again(terminal.probe.colours, colours));
    presenter_forget_palette(terminal.drawing.shown);
    terminal_resize();
}
