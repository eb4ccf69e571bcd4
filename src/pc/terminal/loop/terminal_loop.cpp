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
    terminal.output.lost = true;
    terminal.output.update_length = terminal.output.update_sent = 0;
    pc_signal_os_break();
}

namespace {

// Appends to the update; the caller has made sure of the room (twice the length on telnet).
void append_output(const char* bytes, std::size_t length)
{
    if (terminal.output.update_sent == terminal.output.update_length) {
        terminal.output.update_length = terminal.output.update_sent = 0;
        terminal.output.progress_ns = monotonic_now_ns();
    }
    std::memcpy(terminal.output.update + terminal.output.update_length, bytes, length);
    length = line_escape_in_place(terminal.output.update + terminal.output.update_length, length);
    terminal.output.update_length += length;
    terminal.output.total += length;
}

// The frame just made would be late: what the terminal shows stays as it was, and the cells and
// colours of this frame go with the next update.
bool drop_late_frame(bool query, std::int64_t fade_left_ns)
{
    if (fade_left_ns < 0 || terminal.output.update_length == 0) return false;
    const std::size_t bytes = terminal.output.update_length + (query ? sizeof pacing_query - 1 : 0);
    if (pacing_frame_fits(terminal.pacing, bytes, fade_left_ns)) return false;
    ++terminal.frames.count_held;
    if (trace_on() && terminal.frames.held != LoopFrames::Held::late) {
        terminal.frames.held = LoopFrames::Held::late;
        trace_note(
            "frame not sent: its %zu bytes, behind the %llu in flight, would reach the terminal after the "
            "fade's %.0f ms left",
            bytes, static_cast<unsigned long long>(pacing_in_flight(terminal.pacing)),
            static_cast<double>(fade_left_ns) / 1e6);
    }
    terminal.drawing.shown = terminal.drawing.shown_before;
    terminal.output.update_length = 0;
    return true;
}

}  // namespace

bool terminal_answers_due()
{
    return pacing_outstanding(terminal.pacing) != 0 || terminal.questions.charset_asked ||
           colour_takeover_answers_due(terminal.probe.colours) ||
           (terminal.input.answer_taker != nullptr && terminal.input.answer_taker->due());
}

void trace_pacing_mode()
{
    if (!trace_on() || pacing_mode(terminal.pacing) == terminal.frames.traced_pacing_mode) return;
    terminal.frames.traced_pacing_mode = pacing_mode(terminal.pacing);
    if (pacing_mode(terminal.pacing) == PacingMode::on) {
        trace_note("pacing: on, the terminal answers the status query");
    } else if (pacing_mode(terminal.pacing) == PacingMode::off) {
        trace_note(
            "pacing: off, no answer to the first status query in time; updates go as the line takes them");
    }
}

void terminal_make_update(bool with_query, std::int64_t fade_left_ns)
{
    terminal.output.update_sent = 0;
    terminal.output.progress_ns = monotonic_now_ns();
    // On telnet every 0xFF is doubled afterwards, in place: half the room holds any update.
    const std::size_t room =
        line_speaks_telnet() ? presenter_update_max_bytes / 2 : presenter_update_max_bytes;
    const bool same_screen = presenter_shows_current_mode(terminal.drawing.shown) &&
                             presenter_shown_depth(terminal.drawing.shown) == terminal.drawing.depth;
    const std::uint32_t sets_before = presenter_palette_sets(terminal.drawing.shown);
    if (fade_left_ns >= 0) terminal.drawing.shown_before = terminal.drawing.shown;
    terminal.output.update_length = present_display(terminal.drawing.shown, terminal.drawing.depth,
                                                    terminal.drawing.encoding, terminal.output.update, room);
    terminal.output.update_length =
        line_escape_in_place(terminal.output.update, terminal.output.update_length);
    const bool query =
        terminal.output.update_length != 0 && with_query && pacing_sends_queries(terminal.pacing);
    if (drop_late_frame(query, fade_left_ns)) return;
    if (query) pacing_update_begins(terminal.pacing, monotonic_now_ns(), terminal.output.total);
    terminal.output.total += terminal.output.update_length;
    if (query) {
        // A frame of entry sets for the screen already shown is timed, for the repaint check.
        const bool palette_frame = terminal.drawing.depth == ColourDepth::palette && same_screen &&
                                   presenter_palette_sets(terminal.drawing.shown) != sets_before;
        palette_repaint_query_sent(terminal.repaint, monotonic_now_ns(), palette_frame,
                                   terminal.output.update_length);
        append_output(pacing_query, sizeof pacing_query - 1);
        pacing_query_sent(terminal.pacing, monotonic_now_ns(), terminal.output.total);
    }
    if (terminal.output.update_length != 0) {
        if (trace_on()) {
            trace_note(
                "frame sent: %zu bytes%s, %u answers outstanding, %llu bytes in flight of the %llu the link "
                "holds, %u times held back before it",
                terminal.output.update_length, query ? " and a status query" : "",
                unsigned{pacing_outstanding(terminal.pacing)},
                static_cast<unsigned long long>(pacing_in_flight(terminal.pacing)),
                static_cast<unsigned long long>(pacing_link_holds(terminal.pacing)),
                terminal.frames.count_held);
        }
        terminal.frames.held = LoopFrames::Held::no;
        terminal.frames.count_held = 0;
    }
    terminal_send_update();
}

void terminal_cut_update()
{
    if (!terminal_update_pending()) {
        terminal.output.update_length = terminal.output.update_sent = 0;
        return;
    }
    terminal.output.update_length =
        sequence_boundary(terminal.output.update, terminal.output.update_length, terminal.output.update_sent,
                          terminal.drawing.encoding == GlyphEncoding::utf8);
}

void terminal_leave_palette_path()
{
    char give_back[palette_give_back_max];
    terminal_add_output(give_back, colour_takeover_palette_give_back(terminal.probe.colours, give_back));
    presenter_forget_palette(terminal.drawing.shown);
    terminal.drawing.depth = terminal.drawing.start_depth;
}

void terminal_reset_parser()
{
    key_parser_reset(terminal.input.parser);
    key_parser_set_cp437_input(terminal.input.parser, terminal.drawing.encoding != GlyphEncoding::utf8);
    key_parser_set_del_is_delete(terminal.input.parser, terminal_probe_is_cterm(terminal.probe));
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

constexpr std::size_t key_capacity = sizeof terminal.input.keys / sizeof terminal.input.keys[0];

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
    while (used < terminal.input.length && terminal.input.key_count < key_capacity) {
        // An answer string can begin only while one is due, which each answer may change.
        key_parser_expect_answer_strings(
            terminal.input.parser, colour_takeover_strings_due(terminal.probe.colours, monotonic_now_ns()));
        const KeyParseResult result =
            key_parser_feed(terminal.input.parser, terminal.input.bytes + used, terminal.input.length - used);
        used += result.consumed;
        if (result.has_key) {
            trace_key(result.entry);
            terminal.input.keys[terminal.input.key_count++] = result.entry;
            terminal.input.last_key_ns = monotonic_now_ns();
        }
        if (result.answer.kind != TerminalAnswerKind::none) terminal_take_answer(result.answer);
    }
    std::memmove(terminal.input.bytes, terminal.input.bytes + used, terminal.input.length - used);
    terminal.input.length -= used;
}

void deliver_keys()
{
    std::size_t moved = 0;
    while (moved < terminal.input.key_count && pc_key_buffer_room())
        pc_key_buffer_push(terminal.input.keys[moved++]);
    std::memmove(terminal.input.keys, terminal.input.keys + moved,
                 (terminal.input.key_count - moved) * sizeof terminal.input.keys[0]);
    terminal.input.key_count -= moved;
}

// How long pending bytes wait for the rest of their sequence: a typed ESC's 50 ms, or while
// answers are due, as long as pacing waits for an answer, so that an answer split across reads
// is never cut into keys.
std::int64_t pending_bytes_wait_ns()
{
    return terminal_answers_due() ? pacing_answer_wait_limit_ns : terminal_escape_timeout_ns;
}

// No byte came for a while: pending bytes stand for themselves (a lone ESC is the Esc key).
void time_out_pending_keys()
{
    key_parser_expect_answer_strings(terminal.input.parser,
                                     colour_takeover_strings_due(terminal.probe.colours, monotonic_now_ns()));
    TerminalAnswer answer;
    if (key_parser_timeout_answer(terminal.input.parser, answer)) terminal_take_answer(answer);
    std::uint16_t entry;
    while (terminal.input.key_count < key_capacity && key_parser_timeout(terminal.input.parser, entry)) {
        terminal.input.keys[terminal.input.key_count++] = entry;
    }
}

// Bytes just read from a telnet line: the commands taken out, Ctrl-C made the break key.
// Returns how many bytes are left.
std::size_t from_telnet(std::uint8_t* bytes, std::size_t length)
{
    length = telnet_filter_input(terminal.input.telnet, bytes, length, bytes);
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
        const std::size_t room = sizeof terminal.input.bytes - terminal.input.length;
        if (room == 0) return;
        const std::ptrdiff_t got = line_read(terminal.input.bytes + terminal.input.length, room);
        if (got > 0) {
            std::size_t length = static_cast<std::size_t>(got);
            if (line_speaks_telnet())
                length = from_telnet(terminal.input.bytes + terminal.input.length, length);
            trace_input(terminal.input.bytes + terminal.input.length, length);
            terminal.input.length += length;
            terminal.input.last_ns = monotonic_now_ns();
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
        if (!terminal.output.lost) terminal_lose_line();
    }
}

}  // namespace

void terminal_wait_on_line(std::int64_t deadline_ns)
{
    serve_line(line_wait(true, terminal.input.length < sizeof terminal.input.bytes, terminal_update_pending(),
                         -1, deadline_ns < 0 ? 0 : deadline_ns));
    parse_input();
}

void terminal_drain_until(std::int64_t deadline_ns)
{
    terminal_send_update();
    while (terminal_update_pending() && !terminal.output.lost && monotonic_now_ns() < deadline_ns) {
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

void loop_output_reset(LoopOutput& output)
{
    output.lost = false;
    output.update_length = output.update_sent = 0;
    output.progress_ns = 0;
    output.total = 0;
    output.held = false;
    output.end_text_length = 0;
    output.restore_extra_length = 0;
}

void loop_input_reset(LoopInput& input, std::int64_t now_ns)
{
    input.length = 0;
    input.last_ns = 0;
    key_parser_reset(input.parser);
    telnet_reset(input.telnet);
    input.key_count = 0;
    input.last_key_ns = now_ns;
    input.answer_taker = nullptr;
}

void loop_drawing_reset(LoopDrawing& drawing, ColourDepth depth, GlyphEncoding encoding, std::uint16_t rows,
                        std::uint16_t columns)
{
    drawing.depth = depth;
    drawing.encoding = encoding;
    drawing.start_depth = depth;
    presenter_reset(drawing.shown, rows, columns);
    drawing.found_peak = drawing.found_fall_shown = 0;
}

void loop_frames_reset(LoopFrames& frames)
{
    frames = LoopFrames{};
    frames.traced_pacing_mode = PacingMode::probing;
}

void loop_questions_reset(LoopQuestions& questions)
{
    questions = LoopQuestions{};
}

bool terminal_is_cterm()
{
    return terminal_probe_is_cterm(terminal.probe);
}

void terminal_loop_reset(ColourDepth depth, GlyphEncoding encoding)
{
    loop_output_reset(terminal.output);
    loop_input_reset(terminal.input, monotonic_now_ns());
    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    loop_drawing_reset(terminal.drawing, depth, encoding, rows, columns);
    loop_frames_reset(terminal.frames);
    loop_questions_reset(terminal.questions);
    pacing_reset(terminal.pacing);
    palette_repaint_reset(terminal.repaint);
    terminal_probe_reset(terminal.probe);
    resize_settle_reset(terminal.resize);
    terminal_reset_parser();
    terminal_set_end_text(presenter_end_line, sizeof presenter_end_line - 1);
}

void terminal_set_answer_taker(const TerminalAnswerTaker* taker)
{
    terminal.input.answer_taker = taker;
}

void terminal_set_colour_depth(ColourDepth depth)
{
    terminal.drawing.start_depth = depth;
    if (terminal.drawing.depth != ColourDepth::palette) terminal.drawing.depth = depth;
}

void terminal_hold_output(bool hold)
{
    terminal.output.held = hold;
    if (!hold) terminal_send_update();
}

void terminal_take_over()
{
    if (terminal.output.lost) return;
    terminal.drawing.found_peak = dac_peak();
    terminal.drawing.found_fall_shown = 0;
    char text[colour_questions_max];
    const std::size_t length = colour_questions(text);
    if (!terminal_add_output(text, length)) return;
    colour_takeover_asked(terminal.probe.colours, monotonic_now_ns());
    terminal.questions.take_over_bytes = length;
}

std::int64_t terminal_last_key_ns()
{
    return terminal.input.last_key_ns;
}

std::int64_t terminal_stalled_since_ns()
{
    if (terminal.output.lost || !terminal_update_pending()) return -1;
    return terminal.input.last_ns > terminal.output.progress_ns ? terminal.input.last_ns
                                                                : terminal.output.progress_ns;
}

void terminal_set_restore_extra(const char* text, std::size_t length)
{
    if (length > sizeof terminal.output.restore_extra) length = sizeof terminal.output.restore_extra;
    std::memcpy(terminal.output.restore_extra, text, length);
    terminal.output.restore_extra_length = length;
}

void terminal_set_end_text(const char* text, std::size_t length)
{
    if (length > sizeof terminal.output.end_text) length = sizeof terminal.output.end_text;
    std::memcpy(terminal.output.end_text, text, length);
    terminal.output.end_text_length = length;
}

void terminal_ask_charset()
{
    if (terminal.output.lost) return;
    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    if (rows < charset_probe_min_rows) return;
    if (!terminal_add_output(charset_probe_device_attributes, sizeof charset_probe_device_attributes - 1))
        return;
    if (!terminal_add_output(charset_probe_question, sizeof charset_probe_question - 1)) return;
    terminal.questions.charset_asked = true;
    trace_note(
        "asked: the device attributes, then the character set question (an accented letter below the cursor, "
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
    return terminal.output.lost;
}

bool terminal_update_pending()
{
    return terminal.output.update_sent < terminal.output.update_length;
}

const Pacing& terminal_pacing()
{
    return terminal.pacing;
}

void terminal_send_update()
{
    while (terminal_update_pending() && !terminal.output.lost) {
        const std::ptrdiff_t written =
            line_write(terminal.output.update + terminal.output.update_sent,
                       terminal.output.update_length - terminal.output.update_sent);
        if (written > 0) {
            trace_output(terminal.output.update + terminal.output.update_sent,
                         static_cast<std::size_t>(written));
            terminal.output.update_sent += static_cast<std::size_t>(written);
            terminal.output.progress_ns = monotonic_now_ns();
        } else if (written == 0) {
            return;
        } else {
            terminal_lose_line();
        }
    }
}

bool terminal_add_output(const char* bytes, std::size_t length)
{
    if (terminal.output.lost) return true;  // nothing more goes to a terminal that went away
    const std::size_t base = terminal_update_pending() ? terminal.output.update_length : 0;
    if (base + (line_speaks_telnet() ? 2 * length : length) > terminal_output_limit) return false;
    append_output(bytes, length);
    if (!terminal.output.held) terminal_send_update();
    return true;
}

// A frame with no update: why, in the trace, when the reason is new.
static void hold_frame(LoopFrames::Held why)
{
    ++terminal.frames.count_held;
    if (!trace_on() || terminal.frames.held == why) return;
    terminal.frames.held = why;
    if (why == LoopFrames::Held::resizing) {
        trace_note("frame held: the window is being resized");
    } else if (why == LoopFrames::Held::on_its_way) {
        trace_note(
            "frame held: the last update is still on its way, %zu bytes of it not yet taken by the line",
            terminal.output.update_length - terminal.output.update_sent);
    } else {
        trace_note(
            "frame held: %u status answers outstanding, %llu bytes in flight of the %llu the link holds "
            "(pacing %s)",
            unsigned{pacing_outstanding(terminal.pacing)},
            static_cast<unsigned long long>(pacing_in_flight(terminal.pacing)),
            static_cast<unsigned long long>(pacing_link_holds(terminal.pacing)),
            pacing_mode(terminal.pacing) == PacingMode::probing ? "probing" : "on");
    }
}

// The screen as found, faded as far as the PC's has (found_screen_fade.h), as one update with
// pacing's question.
static void present_found_screen()
{
    const int fall = terminal.drawing.found_peak - dac_peak();
    if (fall <= terminal.drawing.found_fall_shown) return;
    char out[found_screen_fade_max + sizeof pacing_query];
    std::size_t length = found_screen_fade(terminal.probe.colours, fall, out);
    if (length == 0) return;
    const bool query = pacing_sends_queries(terminal.pacing);
    if (query) {
        std::memcpy(out + length, pacing_query, sizeof pacing_query - 1);
        length += sizeof pacing_query - 1;
    }
    const std::uint64_t bytes_before = terminal.output.total;
    if (!terminal_add_output(out, length)) return;
    if (query) {
        pacing_update_begins(terminal.pacing, monotonic_now_ns(), bytes_before);
        pacing_query_sent(terminal.pacing, monotonic_now_ns(), terminal.output.total);
        // A palette frame, timed as a fade's are: a terminal too slow to repaint its palette gets
        // the cells, possibly before the first screen is drawn.
        palette_repaint_query_sent(terminal.repaint, monotonic_now_ns(), true, length);
    }
    terminal.drawing.found_fall_shown = fall;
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
    if (level < terminal.frames.dac_level) terminal.frames.dac_dimmed_ns = now_ns;
    const bool fading = level < terminal.frames.dac_level ||
                        (level == terminal.frames.dac_level && terminal.frames.dac_dimmed_ns != 0 &&
                         now_ns - terminal.frames.dac_dimmed_ns < 2 * frame_ns);
    terminal.frames.dac_level = level;
    return fading ? std::int64_t{level} * frame_ns : -1;
}

}  // namespace

void terminal_present()
{
    // The screen as found is never drawn over; on the palette path its own colours fade.
    const bool found_screen = pc_display.mode_changes == 0;
    if (terminal.output.lost || (found_screen && (terminal.drawing.depth != ColourDepth::palette ||
                                                  !found_screen_fades(terminal.probe.colours))))
        return;
    const std::int64_t now_ns = monotonic_now_ns();
    const bool new_screen = !found_screen && !presenter_shows_current_mode(terminal.drawing.shown);
    std::int64_t fade_left = found_screen ? -1 : fade_left_ns(now_ns);
    // Only a link whose rate is known makes a frame late; a new screen is never late.
    if (new_screen || pacing_mode(terminal.pacing) != PacingMode::on ||
        pacing_delivery_rate(terminal.pacing) == 0)
        fade_left = -1;
    terminal_send_update();
    if (terminal_update_pending()) {
        hold_frame(LoopFrames::Held::on_its_way);
        return;
    }
    if (resize_settle_holds(terminal.resize, now_ns)) {
        hold_frame(LoopFrames::Held::resizing);
        return;
    }
    pacing_tick(terminal.pacing, now_ns);
    trace_pacing_mode();
    if (!pacing_allows_update(terminal.pacing, new_screen)) {
        pacing_held(terminal.pacing);
        hold_frame(LoopFrames::Held::answers);
        return;
    }
    if (found_screen) {
        present_found_screen();
        return;
    }
    terminal_make_update(true, fade_left);
    if (!colour_takeover_first_fade_over(terminal.probe.colours)) {
        // The first screen is drawn: default colours that faded with the one before it are set.
        char colours[colour_take_over_max];
        const std::size_t length = colour_takeover_end_first_fade(terminal.probe.colours, colours);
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
    if (key_parser_has_pending(terminal.input.parser) && terminal.input.key_count < key_capacity) {
        earliest(terminal.input.last_ns + pending_bytes_wait_ns());
    }
    // An update held back for answers may be let go by time alone (the probe's timeout).
    pacing_tick(terminal.pacing, monotonic_now_ns());
    char cursor_shape[colour_take_over_max];
    const std::size_t given_up =
        colour_takeover_tick(terminal.probe.colours, monotonic_now_ns(), cursor_shape);
    if (given_up != 0) terminal_add_output(cursor_shape, given_up);
    if (colour_takeover_answers_due(terminal.probe.colours))
        earliest(colour_takeover_deadline_ns(terminal.probe.colours));
    if (!terminal.output.lost && !terminal_update_pending()) {
        earliest(pacing_deadline(terminal.pacing));
        earliest(resize_settle_deadline(terminal.resize));
    }
    trace_flush();
    const LineEvents events =
        line_wait(!terminal.output.lost, terminal.input.length < sizeof terminal.input.bytes,
                  terminal_update_pending(), signals_wake_descriptor(), deadline_ns);
    // Signals first: after SIGCONT not another byte of an old update goes out.
    handle_signal_flags();
    serve_line(events);
    parse_input();
    if (key_parser_has_pending(terminal.input.parser) && terminal.input.length == 0 &&
        monotonic_now_ns() - terminal.input.last_ns >= pending_bytes_wait_ns()) {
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
    presenter_resize(terminal.drawing.shown, rows, columns);
    resize_settle_taken(terminal.resize, monotonic_now_ns());
}
