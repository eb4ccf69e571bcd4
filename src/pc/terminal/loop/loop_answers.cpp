#include "pc/terminal/loop/loop_state.h"

#include <algorithm>
#include <cstdio>

#include "pc/terminal/keys/key_parser.h"
#include "pc/terminal/line/frame_clock.h"
#include "pc/terminal/loop/loop_trace.h"
#include "pc/terminal/loop/terminal_loop.h"
#include "pc/terminal/probe/charset_probe.h"
#include "pc/terminal/probe/colour_takeover.h"
#include "pc/trace/trace.h"

// What the loop makes of the terminal's answers as the key parser takes them out of the input:
// pacing's round trips, the character set, the colours taken over, a door's own questions.

namespace {

// The terminal's answer to the character set question: from here on the screen is drawn, and
// typed characters are read, in the set the terminal decodes, whatever the locale said.
void take_charset_answer(const TerminalAnswer& answer)
{
    GlyphEncoding encoding;
    if (!terminal.questions.charset_asked || !charset_probe_answer(answer, encoding)) return;
    terminal.questions.charset_asked = false;
    if (terminal.questions.charset_after_switch) {
        terminal.questions.charset_after_switch = false;
        terminal.questions.switch_back_owed = encoding == GlyphEncoding::utf8;
        trace_answer(answer, encoding == GlyphEncoding::utf8
                                 ? "the character set question after the switch: now decodes UTF-8"
                                 : "the character set question after the switch: still 8-bit, left so");
        if (encoding != GlyphEncoding::utf8) return;
        terminal_probe_utf8_switch_shown(terminal.probe);
    } else {
        trace_answer(answer, encoding == GlyphEncoding::utf8 ? "the character set question: decodes UTF-8"
                             : terminal_probe_is_cterm(terminal.probe)
                                 ? "the character set question: 8-bit, a CTerm"
                                 : "the character set question: 8-bit");
    }
    terminal.drawing.encoding = encoding;
    key_parser_set_cp437_input(terminal.input.parser, encoding == GlyphEncoding::cp437);
    if (encoding == GlyphEncoding::utf8 || !terminal_probe_may_switch_charset(terminal.probe) ||
        terminal_probe_utf8_switched(terminal.probe))
        return;
    // Code page 437 meanwhile, as the terminal draws it now, until the second answer says more.
    if (!terminal_add_output(charset_probe_utf8_switch, sizeof charset_probe_utf8_switch - 1)) return;
    terminal.questions.switch_back_owed = true;
    if (!terminal_add_output(charset_probe_question, sizeof charset_probe_question - 1)) return;
    terminal.questions.charset_asked = terminal.questions.charset_after_switch = true;
    trace_note("asked: the switch to UTF-8 (ESC %% G), then the character set question again");
}

// A device status answer: the repaint check's, while it judges. A terminal found slow gets the
// cells, unless one fade frame of cells would take the link longer (at its delivery rate) than a
// palette frame takes the terminal: then the cells would show no more of the fade, for more bytes.
void judge_palette_repaint(std::int64_t now_ns)
{
    // The link's own round trip: the start's questions, before any palette set, or a query's
    // flight where one was shorter (every flight since may hold a repaint).
    const std::int64_t smallest = pacing_min_round_trip_ns(terminal.pacing);
    const std::int64_t fence = colour_takeover_round_trip_ns(terminal.probe.colours);
    const std::int64_t round_trip = smallest > 0 && smallest < fence ? smallest : fence;
    // What the link carries, to take a frame's sending time out of its answer's wait: the start's
    // questions over their fence, which no repaint held up. Pacing's rate will not do: a terminal
    // slow to paint takes the bytes slowly too, and its frames would look like a slow link's.
    std::uint64_t sending_rate = 0;
    if (fence > 0) {
        sending_rate = static_cast<std::uint64_t>(static_cast<double>(terminal.questions.take_over_bytes) *
                                                  1e9 / static_cast<double>(fence));
    }
    const bool judging = palette_repaint_judging(terminal.repaint);
    const PaletteRepaintVerdict verdict =
        palette_repaint_answer(terminal.repaint, now_ns, round_trip, sending_rate);
    if (pacing_outstanding(terminal.pacing) == 0) palette_repaint_forget(terminal.repaint);
    if (!judging || verdict == PaletteRepaintVerdict::judging ||
        terminal.drawing.depth != ColourDepth::palette)
        return;
    const double palette_ms = static_cast<double>(palette_repaint_median_ns(terminal.repaint)) / 1e6;
    if (verdict == PaletteRepaintVerdict::fast) {
        trace_note("palette: %d fade frames took the terminal %.1f ms each (the median); the palette stays",
                   palette_repaint_frames, palette_ms);
        return;
    }
    // What the link is known to carry at least: pacing's rate (every flight of it may hold a
    // repaint), or the start's questions over their fence's round trip. A lower bound, so that
    // cells are chosen only where they are shown to cost the link less.
    std::uint64_t rate = pacing_delivery_rate(terminal.pacing);
    if (fence > 0) {
        rate = std::max<std::uint64_t>(
            rate, static_cast<std::uint64_t>(static_cast<double>(terminal.questions.take_over_bytes) * 1e9 /
                                             static_cast<double>(fence)));
    }
    const std::size_t cell_bytes =
        presenter_cell_frame_bytes(terminal.drawing.shown, terminal.drawing.start_depth);
    const double cells_ms =
        rate == 0 ? 0.0 : static_cast<double>(cell_bytes) * 1e3 / static_cast<double>(rate);
    if (cells_ms >= palette_ms) {
        trace_note(
            "palette: fade frames took the terminal %.1f ms each, but a frame of cells (%zu bytes) would "
            "take the link %.1f ms; the palette stays",
            palette_ms, cell_bytes, cells_ms);
        return;
    }
    trace_note(
        "palette: fade frames took the terminal %.1f ms each (a frame of cells, %zu bytes, would take "
        "the link %.1f ms); cells from here on",
        palette_ms, cell_bytes, cells_ms);
    terminal_leave_palette_path();
}

// The answers to the colour questions of the start write and of the read-back.
void take_colour_answer(const TerminalAnswer& answer)
{
    char out[colour_step_max];
    const ColourStep step = colour_takeover_take(terminal.probe.colours, answer, monotonic_now_ns(), out);
    if (step.length != 0) terminal_add_output(out, step.length);
    if (step.palette_usable) {
        presenter_set_palette_form(terminal.drawing.shown, step.form, step.pairs);
        terminal.drawing.depth = ColourDepth::palette;
        trace_note("palette: the terminal's own entries carry the colours, set by %s, %u a sequence",
                   step.form == PaletteForm::osc4 ? "OSC 4" : "ESC ] P", unsigned{step.pairs});
    }
}

}  // namespace

void terminal_take_answer(const TerminalAnswer& answer)
{
    switch (answer.kind) {
        case TerminalAnswerKind::status_ok:
        case TerminalAnswerKind::status_fault:  // taken everything all the same
            pacing_answer(terminal.pacing, monotonic_now_ns());
            judge_palette_repaint(monotonic_now_ns());
            if (trace_on()) {
                char meaning[96];
                std::snprintf(meaning, sizeof meaning, "pacing, round trip %.1f ms, %u still outstanding",
                              static_cast<double>(pacing_round_trip_ns(terminal.pacing)) / 1e6,
                              unsigned{pacing_outstanding(terminal.pacing)});
                trace_answer(answer, meaning);
                trace_pacing_mode();
            }
            break;
        case TerminalAnswerKind::cursor_position:
            if (terminal.input.answer_taker != nullptr && terminal.input.answer_taker->take(answer)) {
                trace_answer(answer, "the door's size question: rows;columns");
            } else if (terminal.questions.charset_asked) {
                take_charset_answer(answer);
            } else {
                trace_answer(answer, "not asked for; ignored");
            }
            break;
        case TerminalAnswerKind::device_attributes:
            if (terminal_probe_take_attributes(terminal.probe, answer)) {
                // SyncTERM takes 24-bit white for "no colour", and its Delete key sends DEL.
                presenter_set_avoid_pure_white(terminal.drawing.shown, true);
                key_parser_set_del_is_delete(terminal.input.parser, true);
            }
            trace_answer(answer, terminal_probe_is_cterm(terminal.probe) ? "a CTerm" : "not a CTerm");
            if (terminal.input.answer_taker != nullptr) terminal.input.answer_taker->take(answer);
            take_colour_answer(answer);
            break;
        case TerminalAnswerKind::colour:
        case TerminalAnswerKind::cursor_style:
            trace_answer(answer, "taken");
            take_colour_answer(answer);
            break;
        case TerminalAnswerKind::none:
            break;
    }
}
