#include "pc/terminal/loop/terminal_loop.h"

#include <cstdio>
#include <cstring>

#include "pc/keys.h"
#include "pc/pc.h"
#include "pc/terminal/draw/sequence_boundary.h"
#include "pc/terminal/keys/key_parser.h"
#include "pc/terminal/line/frame_clock.h"
#include "pc/terminal/line/line.h"
#include "pc/terminal/line/signals.h"
#include "pc/terminal/line/telnet.h"
#include "pc/terminal/loop/loop_state.h"
#include "pc/terminal/loop/loop_trace.h"
#include "pc/terminal/probe/charset_probe.h"
#include "pc/terminal/probe/colour_takeover.h"
#include "pc/terminal/probe/found_screen_fade.h"
#include "pc/trace/run_end.h"
#include "pc/trace/trace.h"

TerminalLoop terminal;

void terminal_lose_line()
{
    trace_note("end: the line went away (end of file, an error or a hang-up)");
    run_end_name(RunEnd::line_closed);
    terminal.lost = true;
    terminal.update_length = terminal.update_sent = 0;
    pc_signal_os_break();
}

namespace {

// Appends to the update; the caller has made sure of the room (twice the length on telnet).
void append_output(const char* bytes, std::size_t length)
{
    if (terminal.update_sent == terminal.update_length) {
        terminal.update_length = terminal.update_sent = 0;
        terminal.output_progress_ns = monotonic_now_ns();
    }
    std::memcpy(terminal.update + terminal.update_length, bytes, length);
    length = line_escape_in_place(terminal.update + terminal.update_length, length);
    terminal.update_length += length;
    terminal.output_total += length;
}

// The frame just made would be late: what the terminal shows stays as it was, and the cells and
// colours of this frame go with the next update.
bool drop_late_frame(bool query, std::int64_t fade_left_ns)
{
    if (fade_left_ns < 0 || terminal.update_length == 0) return false;
    const std::size_t bytes = terminal.update_length + (query ? sizeof pacing_query - 1 : 0);
    if (pacing_frame_fits(terminal.pacing, bytes, fade_left_ns)) return false;
    ++terminal.frames_held;
    if (trace_on() && terminal.held != TerminalLoop::Held::late) {
        terminal.held = TerminalLoop::Held::late;
        trace_note(
            "frame not sent: its %zu bytes, behind the %llu in flight, would reach the terminal after the "
            "fade's %.0f ms left",
            bytes, static_cast<unsigned long long>(pacing_in_flight(terminal.pacing)),
            static_cast<double>(fade_left_ns) / 1e6);
    }
    terminal.shown = terminal.shown_before;
    terminal.update_length = 0;
    return true;
}

}  // namespace

void terminal_make_update(bool with_query, std::int64_t fade_left_ns)
{
    terminal.update_sent = 0;
    terminal.output_progress_ns = monotonic_now_ns();
    // On telnet every 0xFF is doubled afterwards, in place: half the room holds any update.
    const std::size_t room =
        line_speaks_telnet() ? presenter_update_max_bytes / 2 : presenter_update_max_bytes;
    const bool same_screen = terminal.shown.valid && terminal.shown.mode_changes == pc_display.mode_changes &&
                             terminal.shown.depth == terminal.depth;
    const std::uint32_t sets_before = terminal.shown.palette_sets;
    if (fade_left_ns >= 0) terminal.shown_before = terminal.shown;
    terminal.update_length =
        present_display(terminal.shown, terminal.depth, terminal.encoding, terminal.update, room);
    terminal.update_length = line_escape_in_place(terminal.update, terminal.update_length);
    const bool query = terminal.update_length != 0 && with_query && pacing_sends_queries(terminal.pacing);
    if (drop_late_frame(query, fade_left_ns)) return;
    terminal.output_total += terminal.update_length;
    if (query) {
        // A frame of entry sets for the screen already shown is timed, for the repaint check.
        const bool palette_frame = terminal.depth == ColourDepth::palette && same_screen &&
                                   terminal.shown.palette_sets != sets_before;
        palette_repaint_query_sent(terminal.repaint, monotonic_now_ns(), palette_frame);
        append_output(pacing_query, sizeof pacing_query - 1);
        pacing_query_sent(terminal.pacing, monotonic_now_ns(), terminal.output_total);
    }
    if (terminal.update_length != 0) {
        if (trace_on()) {
            trace_note(
                "frame sent: %zu bytes%s, %u answers outstanding, %llu bytes in flight of the %llu the link "
                "holds, %u times held back before it",
                terminal.update_length, query ? " and a status query" : "",
                unsigned{terminal.pacing.outstanding},
                static_cast<unsigned long long>(pacing_in_flight(terminal.pacing)),
                static_cast<unsigned long long>(pacing_link_holds(terminal.pacing)), terminal.frames_held);
        }
        terminal.held = TerminalLoop::Held::no;
        terminal.frames_held = 0;
    }
    terminal_send_update();
}

void terminal_cut_update()
{
    if (!terminal_update_pending()) {
        terminal.update_length = terminal.update_sent = 0;
        return;
    }
    terminal.update_length = sequence_boundary(terminal.update, terminal.update_length, terminal.update_sent,
                                               terminal.encoding == GlyphEncoding::utf8);
}

void terminal_leave_palette_path()
{
    char give_back[palette_give_back_max];
    terminal_add_output(give_back, palette_give_back(terminal.colours.palette, give_back));
    presenter_forget_palette(terminal.shown);
    terminal.depth = terminal.start_depth;
}

void terminal_reset_parser()
{
    key_parser_reset(terminal.parser);
    key_parser_set_cp437_input(terminal.parser, terminal.encoding != GlyphEncoding::utf8);
    key_parser_set_del_is_delete(terminal.parser, terminal.cterm);
}

// The largest DAC component: how bright the PC's screen is, as a fade sees it.
int dac_peak()
{
    int peak = 0;
    for (const auto& entry : pc_dac) {
        for (const std::uint8_t component : entry) peak = component > peak ? component : peak;
    }
    return peak;
}

namespace {

constexpr std::size_t key_capacity = sizeof terminal.keys / sizeof terminal.keys[0];

// The keys without a character, by name: what a sysop asks about when a key "did nothing". Typed
// characters stay out of the trace (the input's record has them, masked).
void trace_key(std::uint16_t entry)
{
    if (!trace_on() || (entry & 0xFF) != 0) return;
    char name[pc_key_name_max + 1];
    if (pc_key_name(static_cast<std::uint8_t>(entry >> 8), name) == 0) std::snprintf(name, sizeof name, "?");
    trace_note("key: %s (0,%u)", name, unsigned{entry} >> 8);
}

// Parses what was read while keys can wait on this side.
void parse_input()
{
    std::size_t used = 0;
    while (used < terminal.input_length && terminal.key_count < key_capacity) {
        // An answer string can begin only while one is due, which each answer may change.
        key_parser_expect_answer_strings(terminal.parser, colour_takeover_strings_due(terminal.colours));
        const KeyParseResult result =
            key_parser_feed(terminal.parser, terminal.input + used, terminal.input_length - used);
        used += result.consumed;
        if (result.has_key) {
            trace_key(result.entry);
            terminal.keys[terminal.key_count++] = result.entry;
            terminal.last_key_ns = monotonic_now_ns();
        }
        if (result.answer.kind != TerminalAnswerKind::none) terminal_take_answer(result.answer);
    }
    std::memmove(terminal.input, terminal.input + used, terminal.input_length - used);
    terminal.input_length -= used;
}

void deliver_keys()
{
    std::size_t moved = 0;
    while (moved < terminal.key_count && pc_key_buffer_room()) pc_key_buffer_push(terminal.keys[moved++]);
    std::memmove(terminal.keys, terminal.keys + moved,
                 (terminal.key_count - moved) * sizeof terminal.keys[0]);
    terminal.key_count -= moved;
}

// Whether an answer to one of the platform's questions is still to come.
bool answers_outstanding()
{
    return terminal.pacing.outstanding != 0 || terminal.charset_asked ||
           colour_takeover_answers_due(terminal.colours) ||
           (terminal.answer_taker != nullptr && terminal.answer_taker->due());
}

// How long pending bytes wait for the rest of their sequence: a typed ESC's 50 ms, or while
// answers are due, as long as pacing waits for an answer, so that an answer split across reads
// is never cut into keys.
std::int64_t pending_bytes_wait_ns()
{
    return answers_outstanding() ? pacing_answer_wait_limit_ns : terminal_escape_timeout_ns;
}

// No byte came for a while: pending bytes stand for themselves (a lone ESC is the Esc key).
void time_out_pending_keys()
{
    key_parser_expect_answer_strings(terminal.parser, colour_takeover_strings_due(terminal.colours));
    TerminalAnswer answer;
    if (key_parser_timeout_answer(terminal.parser, answer)) terminal_take_answer(answer);
    std::uint16_t entry;
    while (terminal.key_count < key_capacity && key_parser_timeout(terminal.parser, entry)) {
        terminal.keys[terminal.key_count++] = entry;
    }
}

// Bytes just read from a telnet line: the commands taken out, Ctrl-C made the break key.
// Returns how many bytes are left.
std::size_t from_telnet(std::uint8_t* bytes, std::size_t length)
{
    length = telnet_filter_input(terminal.telnet_filter, bytes, length, bytes);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] == 0x03) {
            run_end_name(RunEnd::break_key);
            pc_signal_break();
        } else {
            bytes[kept++] = bytes[i];
        }
    }
    return kept;
}

void read_input()
{
    for (;;) {
        const std::size_t room = sizeof terminal.input - terminal.input_length;
        if (room == 0) return;
        const std::ptrdiff_t got = line_read(terminal.input + terminal.input_length, room);
        if (got > 0) {
            std::size_t length = static_cast<std::size_t>(got);
            if (line_speaks_telnet()) length = from_telnet(terminal.input + terminal.input_length, length);
            trace_input(terminal.input + terminal.input_length, length);
            terminal.input_length += length;
            terminal.last_input_ns = monotonic_now_ns();
        } else if (got == 0) {
            return;
        } else {
            terminal_lose_line();  // end of file or EIO: the link dropped
            return;
        }
    }
}

// Acts on what a wait found on the line.
void serve_line(const LineEvents& events)
{
    if (events.readable) read_input();
    if (events.writable) terminal_send_update();
    // A hang-up stays readable for ever: what came before it is read, then the link is gone.
    if (events.hung_up) {
        read_input();
        if (!terminal.lost) terminal_lose_line();
    }
}

}  // namespace

void terminal_wait_on_line(std::int64_t deadline_ns)
{
    serve_line(line_wait(true, terminal.input_length < sizeof terminal.input, terminal_update_pending(), -1,
                         deadline_ns < 0 ? 0 : deadline_ns));
    parse_input();
}

void terminal_drain_until(std::int64_t deadline_ns)
{
    terminal_send_update();
    while (terminal_update_pending() && !terminal.lost && monotonic_now_ns() < deadline_ns) {
        terminal_wait_on_line(deadline_ns);
    }
}

namespace {

// The stop's flag comes before the continue's: SIGCONT is taken right after the stop it ends.
void handle_signal_flags()
{
    signals_drain_wake();
    if (signals_take_stop()) terminal_suspend();
    if (signals_take_continue()) terminal_resume();
    if (signals_take_resize()) terminal_resize();
}

}  // namespace

void terminal_loop_reset(ColourDepth depth, GlyphEncoding encoding)
{
    terminal.depth = depth;
    terminal.encoding = encoding;
    terminal.lost = false;
    terminal.update_length = terminal.update_sent = 0;
    terminal.output_progress_ns = 0;
    terminal.input_length = 0;
    terminal.last_input_ns = 0;
    terminal_reset_parser();
    terminal.key_count = 0;
    pacing_reset(terminal.pacing);
    terminal.output_total = 0;
    terminal.dac_level = 0;
    terminal.dac_dimmed_ns = 0;
    resize_settle_reset(terminal.resize);
    terminal.output_held = false;
    colour_takeover_reset(terminal.colours);
    terminal.start_depth = depth;
    palette_repaint_reset(terminal.repaint);
    terminal.take_over_bytes = 0;
    terminal.charset_asked = terminal.charset_after_switch = false;
    terminal.utf8_switched = terminal.switch_back_owed = terminal.cterm = false;
    terminal.found_peak = terminal.found_fall_shown = 0;
    telnet_reset(terminal.telnet_filter);
    terminal.answer_taker = nullptr;
    terminal.restore_extra_length = 0;
    terminal.held = TerminalLoop::Held::no;
    terminal.frames_held = 0;
    terminal.traced_pacing_mode = PacingMode::probing;
    terminal.last_key_ns = monotonic_now_ns();
    terminal_set_end_text(presenter_end_line, sizeof presenter_end_line - 1);
    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    presenter_reset(terminal.shown, rows, columns);
}

void terminal_set_answer_taker(const TerminalAnswerTaker* taker)
{
    terminal.answer_taker = taker;
}

void terminal_set_colour_depth(ColourDepth depth)
{
    terminal.start_depth = depth;
    if (terminal.depth != ColourDepth::palette) terminal.depth = depth;
}

void terminal_hold_output(bool hold)
{
    terminal.output_held = hold;
    if (!hold) terminal_send_update();
}

void terminal_take_over()
{
    if (terminal.lost) return;
    terminal.found_peak = dac_peak();
    terminal.found_fall_shown = 0;
    char text[colour_questions_max];
    const std::size_t length = colour_questions(text);
    if (!terminal_add_output(text, length)) return;
    colour_takeover_asked(terminal.colours, monotonic_now_ns());
    terminal.take_over_bytes = length;
}

std::int64_t terminal_last_key_ns()
{
    return terminal.last_key_ns;
}

std::int64_t terminal_stalled_since_ns()
{
    if (terminal.lost || !terminal_update_pending()) return -1;
    return terminal.last_input_ns > terminal.output_progress_ns ? terminal.last_input_ns
                                                                : terminal.output_progress_ns;
}

void terminal_set_restore_extra(const char* text, std::size_t length)
{
    if (length > sizeof terminal.restore_extra) length = sizeof terminal.restore_extra;
    std::memcpy(terminal.restore_extra, text, length);
    terminal.restore_extra_length = length;
}

void terminal_set_end_text(const char* text, std::size_t length)
{
    if (length > sizeof terminal.end_text) length = sizeof terminal.end_text;
    std::memcpy(terminal.end_text, text, length);
    terminal.end_text_length = length;
}

void terminal_ask_charset()
{
    if (terminal.lost) return;
    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    if (rows < charset_probe_min_rows) return;
    if (!terminal_add_output(charset_probe_device_attributes, sizeof charset_probe_device_attributes - 1))
        return;
    if (!terminal_add_output(charset_probe_question, sizeof charset_probe_question - 1)) return;
    terminal.charset_asked = true;
    trace_note(
        "asked: the device attributes, then the character set question (an accented letter on row 2, "
        "then where the cursor is)");
}

void terminal_size(std::uint16_t& rows, std::uint16_t& columns)
{
    if (!line_window_size(rows, columns)) {
        rows = 24;
        columns = 80;
    }
}

bool terminal_lost()
{
    return terminal.lost;
}

bool terminal_update_pending()
{
    return terminal.update_sent < terminal.update_length;
}

const Pacing& terminal_pacing()
{
    return terminal.pacing;
}

void terminal_send_update()
{
    while (terminal_update_pending() && !terminal.lost) {
        const std::ptrdiff_t written =
            line_write(terminal.update + terminal.update_sent, terminal.update_length - terminal.update_sent);
        if (written > 0) {
            trace_output(terminal.update + terminal.update_sent, static_cast<std::size_t>(written));
            terminal.update_sent += static_cast<std::size_t>(written);
            terminal.output_progress_ns = monotonic_now_ns();
        } else if (written == 0) {
            return;
        } else {
            terminal_lose_line();
        }
    }
}

bool terminal_add_output(const char* bytes, std::size_t length)
{
    if (terminal.lost) return true;  // nothing more goes to a terminal that went away
    const std::size_t base = terminal_update_pending() ? terminal.update_length : 0;
    if (base + (line_speaks_telnet() ? 2 * length : length) > terminal_output_limit) return false;
    append_output(bytes, length);
    if (!terminal.output_held) terminal_send_update();
    return true;
}

// A frame with no update: why, in the trace, when the reason is new.
static void hold_frame(TerminalLoop::Held why)
{
    ++terminal.frames_held;
    if (!trace_on() || terminal.held == why) return;
    terminal.held = why;
    if (why == TerminalLoop::Held::resizing) {
        trace_note("frame held: the window is being resized");
    } else if (why == TerminalLoop::Held::on_its_way) {
        trace_note(
            "frame held: the last update is still on its way, %zu bytes of it not yet taken by the line",
            terminal.update_length - terminal.update_sent);
    } else {
        trace_note(
            "frame held: %u status answers outstanding, %llu bytes in flight of the %llu the link holds "
            "(pacing %s)",
            unsigned{terminal.pacing.outstanding},
            static_cast<unsigned long long>(pacing_in_flight(terminal.pacing)),
            static_cast<unsigned long long>(pacing_link_holds(terminal.pacing)),
            terminal.pacing.mode == PacingMode::probing ? "probing" : "on");
    }
}

// The screen as found, faded as far as the PC's has (found_screen_fade.h), as one update with
// pacing's question.
static void present_found_screen()
{
    const int fall = terminal.found_peak - dac_peak();
    if (fall <= terminal.found_fall_shown) return;
    char out[found_screen_fade_max + sizeof pacing_query];
    std::size_t length = found_screen_fade(terminal.colours, fall, out);
    if (length == 0) return;
    const bool query = pacing_sends_queries(terminal.pacing);
    if (query) {
        std::memcpy(out + length, pacing_query, sizeof pacing_query - 1);
        length += sizeof pacing_query - 1;
    }
    if (!terminal_add_output(out, length)) return;
    if (query) {
        pacing_query_sent(terminal.pacing, monotonic_now_ns(), terminal.output_total);
        // A palette frame, timed as a fade's are: a terminal too slow to repaint its palette gets
        // the cells, possibly before the first screen is drawn.
        palette_repaint_query_sent(terminal.repaint, monotonic_now_ns(), true);
    }
    terminal.found_fall_shown = fall;
    trace_note("the screen as found, faded by %d of %d steps: %zu bytes", fall, found_screen_black, length);
}

namespace {

constexpr std::int64_t frame_ns = 1'000'000'000 / pc_frames_per_second;

// A fade dims every DAC component by one a frame, so the brightest component of the text
// colours' entries is the number of frames until black. While the DAC fell within the last two
// frames (the fade's last step changes nothing), the time that is left of the fade; -1 otherwise.
std::int64_t fade_left_ns(std::int64_t now_ns)
{
    std::uint8_t level = 0;
    for (const std::uint8_t entry : pc_attribute_palette) {
        for (const std::uint8_t component : pc_dac[entry]) {
            if (component > level) level = component;
        }
    }
    if (level < terminal.dac_level) terminal.dac_dimmed_ns = now_ns;
    const bool fading =
        level < terminal.dac_level || (level == terminal.dac_level && terminal.dac_dimmed_ns != 0 &&
                                       now_ns - terminal.dac_dimmed_ns < 2 * frame_ns);
    terminal.dac_level = level;
    return fading ? std::int64_t{level} * frame_ns : -1;
}

}  // namespace

void terminal_present()
{
    // The screen as found is never drawn over; on the palette path its own colours fade.
    const bool found_screen = pc_display.mode_changes == 0;
    if (terminal.lost ||
        (found_screen && (terminal.depth != ColourDepth::palette || !found_screen_fades(terminal.colours))))
        return;
    const std::int64_t now_ns = monotonic_now_ns();
    const bool new_screen =
        !found_screen && (!terminal.shown.valid || terminal.shown.mode_changes != pc_display.mode_changes);
    std::int64_t fade_left = found_screen ? -1 : fade_left_ns(now_ns);
    // Only a link whose rate is known makes a frame late; a new screen is never late.
    if (new_screen || terminal.pacing.mode != PacingMode::on || pacing_delivery_rate(terminal.pacing) == 0)
        fade_left = -1;
    terminal_send_update();
    if (terminal_update_pending()) {
        hold_frame(TerminalLoop::Held::on_its_way);
        return;
    }
    if (resize_settle_holds(terminal.resize, now_ns)) {
        hold_frame(TerminalLoop::Held::resizing);
        return;
    }
    pacing_tick(terminal.pacing, now_ns);
    trace_pacing_mode();
    if (!pacing_allows_update(terminal.pacing, new_screen)) {
        pacing_held(terminal.pacing);
        hold_frame(TerminalLoop::Held::answers);
        return;
    }
    if (found_screen) {
        present_found_screen();
        return;
    }
    terminal_make_update(true, fade_left);
    if (!terminal.colours.first_fade_over) {
        // The first screen is drawn: default colours that faded with the one before it are set.
        char colours[colour_take_over_max];
        const std::size_t length = colour_takeover_end_first_fade(terminal.colours, colours);
        if (length != 0) terminal_add_output(colours, length);
    }
}

void terminal_feed_keys()
{
    parse_input();
    deliver_keys();
}

void terminal_wait_for_events(std::int64_t deadline_ns)
{
    const auto earliest = [&deadline_ns](std::int64_t other) {
        if (other >= 0 && (deadline_ns < 0 || other < deadline_ns)) deadline_ns = other;
    };
    // A lone ESC becomes a key once its wait is over.
    if (key_parser_has_pending(terminal.parser) && terminal.key_count < key_capacity) {
        earliest(terminal.last_input_ns + pending_bytes_wait_ns());
    }
    // An update held back for answers may be let go by time alone (the probe's timeout).
    pacing_tick(terminal.pacing, monotonic_now_ns());
    char cursor_shape[colour_take_over_max];
    const std::size_t given_up = colour_takeover_tick(terminal.colours, monotonic_now_ns(), cursor_shape);
    if (given_up != 0) terminal_add_output(cursor_shape, given_up);
    if (colour_takeover_answers_due(terminal.colours))
        earliest(terminal.colours.asked_ns + colour_answers_limit_ns);
    if (!terminal.lost && !terminal_update_pending()) {
        earliest(pacing_deadline(terminal.pacing));
        earliest(resize_settle_deadline(terminal.resize));
    }
    trace_flush();
    const LineEvents events = line_wait(!terminal.lost, terminal.input_length < sizeof terminal.input,
                                        terminal_update_pending(), signals_wake_descriptor(), deadline_ns);
    // Signals first: after SIGCONT not another byte of an old update goes out.
    handle_signal_flags();
    serve_line(events);
    parse_input();
    if (key_parser_has_pending(terminal.parser) && terminal.input_length == 0 &&
        monotonic_now_ns() - terminal.last_input_ns >= pending_bytes_wait_ns()) {
        time_out_pending_keys();
    }
    deliver_keys();
}

void terminal_resize()
{
    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    if (trace_on()) {
        std::uint16_t said_rows, said_columns;
        const bool said = line_window_size(said_rows, said_columns);
        trace_note("size: %u rows, %u columns%s", unsigned{rows}, unsigned{columns},
                   said ? "" : " (the terminal does not say: taken as 24x80)");
    }
    presenter_resize(terminal.shown, rows, columns);
    resize_settle_taken(terminal.resize, monotonic_now_ns());
}
