// The terminal platform: the PC's display and keyboard on /dev/tty.
//
// The emulated display is brought up to date on the terminal whenever the program waits, for a
// key or for a retrace, and just before the process ends. An update is one write. On a terminal
// that cannot keep up (a slow link), an update still on its way is never queued behind another:
// frames are skipped while it drains, the emulated state keeps advancing, and the next update
// carries the difference to what the terminal then shows, so the last frame is always exact.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/pc.h"
#include "pc/terminal/charset_probe.h"
#include "pc/terminal/colour_depth.h"
#include "pc/terminal/frame_clock.h"
#include "pc/terminal/key_parser.h"
#include "pc/terminal/presenter.h"
#include "pc/terminal/signals.h"
#include "pc/terminal/tty.h"

namespace {

constexpr std::int64_t escape_timeout_ns = 50'000'000;  // a lone ESC is the Escape key after this
constexpr int shutdown_drain_ms = 2000;                 // the last update's longest wait
constexpr int charset_answer_wait_ms = 250;             // at the end, for an answer still to come

struct TerminalState {
    ColourDepth depth;
    GlyphEncoding encoding;
    TerminalShown shown;
    bool lost;  // the terminal went away: nothing more is read or written

    char update[presenter_update_max_bytes];
    std::size_t update_length;
    std::size_t update_sent;

    std::uint8_t input[4096];
    std::size_t input_length;
    std::int64_t last_input_ns;
    KeyParser parser;
    bool charset_asked;  // the character set question is out and its answer has not come

    std::int64_t frame_epoch_ns;
};

TerminalState terminal;

void terminal_gone()
{
    terminal.lost = true;
    terminal.update_length = terminal.update_sent = 0;
    pc_signal_os_break();
}

bool update_pending()
{
    return terminal.update_sent < terminal.update_length;
}

// Sends what the terminal takes without blocking.
void send_update()
{
    while (update_pending() && !terminal.lost) {
        const ssize_t written = write(tty_descriptor(), terminal.update + terminal.update_sent,
                                      terminal.update_length - terminal.update_sent);
        if (written > 0) {
            terminal.update_sent += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            return;
        } else {
            terminal_gone();
        }
    }
}

// Makes the next update unless the previous one is still on its way.
void present()
{
    if (terminal.lost || pc_display.mode_changes == 0) return;  // the screen as found stays as it is
    send_update();
    if (update_pending()) return;
    terminal.update_length = present_display(terminal.shown, terminal.depth, terminal.encoding,
                                             terminal.update, sizeof terminal.update);
    terminal.update_sent = 0;
    send_update();
}

void add_output(const char* bytes, std::size_t length)
{
    if (terminal.lost) return;
    if (!update_pending()) terminal.update_length = terminal.update_sent = 0;
    if (terminal.update_length + length > sizeof terminal.update) return;
    std::memcpy(terminal.update + terminal.update_length, bytes, length);
    terminal.update_length += length;
    send_update();
}

// The terminal's size, or the classic 80x24 when it does not say.
void terminal_size(std::uint16_t& rows, std::uint16_t& columns)
{
    if (!tty_window_size(rows, columns)) {
        rows = 24;
        columns = 80;
    }
}

// A full redraw at the size the terminal has now.
void resize()
{
    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    presenter_reset(terminal.shown, rows, columns);
}

void handle_signal_flags()
{
    signals_drain_wake();
    if (signals_take_continue()) {
        // Whatever ran while the program was stopped may have changed the modes, the size and the
        // screen: raw mode again, and a full redraw at the size the terminal has now.
        tty_enter_raw_mode();
        add_output(presenter_take_terminal, sizeof presenter_take_terminal - 1);
        resize();
    }
    if (signals_take_resize()) resize();
}

// The terminal's answer to the character set question: from here on the screen is drawn, and
// typed characters are read, in the set the terminal decodes, whatever the locale said.
void take_charset_answer(const TerminalAnswer& answer)
{
    GlyphEncoding encoding;
    if (!terminal.charset_asked || !charset_probe_answer(answer, encoding)) return;
    terminal.charset_asked = false;
    terminal.encoding = encoding;
    key_parser_set_cp437_input(terminal.parser, encoding == GlyphEncoding::cp437);
}

// Moves parsed keys into the keyboard buffer while it has room; the rest of the bytes wait.
// Answers of the terminal go to the platform, never into the buffer.
void feed_keys()
{
    std::size_t used = 0;
    while (used < terminal.input_length && pc_key_buffer_room()) {
        const KeyParseResult result =
            key_parser_feed(terminal.parser, terminal.input + used, terminal.input_length - used);
        used += result.consumed;
        if (result.has_key) pc_key_buffer_push(result.entry);
        take_charset_answer(result.answer);
    }
    std::memmove(terminal.input, terminal.input + used, terminal.input_length - used);
    terminal.input_length -= used;
}

// No byte came for a while: pending bytes stand for themselves (a lone ESC is the Esc key).
void time_out_pending_keys()
{
    std::uint16_t entry;
    while (pc_key_buffer_room() && key_parser_timeout(terminal.parser, entry)) pc_key_buffer_push(entry);
}

void read_input()
{
    for (;;) {
        const std::size_t room = sizeof terminal.input - terminal.input_length;
        if (room == 0) return;
        const ssize_t got = read(tty_descriptor(), terminal.input + terminal.input_length, room);
        if (got > 0) {
            terminal.input_length += static_cast<std::size_t>(got);
            terminal.last_input_ns = monotonic_now_ns();
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == EAGAIN) {
            return;
        } else {
            terminal_gone();  // end of file or EIO: the link dropped
            return;
        }
    }
}

// One wait for terminal input, output room, a signal, or the deadline (-1: none).
void wait_for_events(std::int64_t deadline_ns)
{
    pollfd fds[2] = {};
    nfds_t count = 0;
    fds[count++] = pollfd{signals_wake_descriptor(), POLLIN, 0};
    if (!terminal.lost) {
        short events = 0;
        if (terminal.input_length < sizeof terminal.input) events |= POLLIN;
        if (update_pending()) events |= POLLOUT;
        fds[count++] = pollfd{tty_descriptor(), events, 0};
    }
    // A lone ESC becomes a key once its wait is over, but only when the buffer has room for it;
    // until then there is no reason to wake for it.
    if (key_parser_has_pending(terminal.parser) && pc_key_buffer_room()) {
        const std::int64_t escape_deadline = terminal.last_input_ns + escape_timeout_ns;
        if (deadline_ns < 0 || escape_deadline < deadline_ns) deadline_ns = escape_deadline;
    }
    timespec timeout{};
    timespec* timeout_pointer = nullptr;
    if (deadline_ns >= 0) {
        std::int64_t left = deadline_ns - monotonic_now_ns();
        if (left < 0) left = 0;
        timeout.tv_sec = left / 1'000'000'000;
        timeout.tv_nsec = left % 1'000'000'000;
        timeout_pointer = &timeout;
    }
    const int ready = ppoll(fds, count, timeout_pointer, nullptr);
    if (ready > 0 && count == 2) {
        if (fds[1].revents & POLLIN) read_input();
        if (fds[1].revents & POLLOUT) send_update();
        // A hang-up stays readable for ever: what came before it is read, then the link is gone.
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            read_input();
            if (!terminal.lost) terminal_gone();
        }
    }
    handle_signal_flags();
    feed_keys();
    if (key_parser_has_pending(terminal.parser) && terminal.input_length == 0 &&
        monotonic_now_ns() - terminal.last_input_ns >= escape_timeout_ns) {
        time_out_pending_keys();
    }
}

// Waits, for a bounded time, until the terminal has taken everything sent.
void drain_update()
{
    const std::int64_t give_up = monotonic_now_ns() + std::int64_t{shutdown_drain_ms} * 1'000'000;
    send_update();
    while (update_pending() && !terminal.lost && monotonic_now_ns() < give_up) {
        pollfd out{tty_descriptor(), POLLOUT, 0};
        poll(&out, 1, 100);
        send_update();
    }
}

// An answer still on its way when the run ends would reach the shell, which echoes it: it is
// read here, for a short while, and what else was typed goes with it.
void await_charset_answer()
{
    const std::int64_t give_up = monotonic_now_ns() + std::int64_t{charset_answer_wait_ms} * 1'000'000;
    while (terminal.charset_asked && !terminal.lost && monotonic_now_ns() < give_up) {
        std::size_t used = 0;
        while (used < terminal.input_length) {
            const KeyParseResult result =
                key_parser_feed(terminal.parser, terminal.input + used, terminal.input_length - used);
            used += result.consumed;
            take_charset_answer(result.answer);
        }
        terminal.input_length = 0;
        if (!terminal.charset_asked) return;
        pollfd in{tty_descriptor(), POLLIN, 0};
        if (poll(&in, 1, 20) > 0) read_input();
    }
}

}  // namespace

void pc_start()
{
    if (!tty_open()) {
        static const char message[] = "zykeapp: no terminal to run on\n";
        const ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
        (void)ignored;
        std::exit(1);
    }
    terminal.depth = detect_colour_depth();
    terminal.encoding = detect_glyph_encoding();
    key_parser_reset(terminal.parser);
    key_parser_set_cp437_input(terminal.parser, terminal.encoding == GlyphEncoding::cp437);

    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    // The screen as found counts as 80x25 colour text, or 80x50 on a taller terminal.
    pc_reset_display(3, rows > 25 ? 50 : 25);
    presenter_reset(terminal.shown, rows, columns);

    signals_install();
    tty_enter_raw_mode();
    add_output(presenter_take_terminal, sizeof presenter_take_terminal - 1);
    // Asked now, in raw mode (an answer is never echoed), during the first fade, which draws
    // nothing: the answer is most likely in before the first screen, which never waits for it.
    if (rows >= charset_probe_min_rows) {
        add_output(charset_probe_question, sizeof charset_probe_question - 1);
        terminal.charset_asked = true;
    }
    terminal.frame_epoch_ns = monotonic_now_ns();
}

void pc_wait_for_key()
{
    for (;;) {
        pc_check_os_break();
        feed_keys();
        if (pc_key_buffer_has_entry()) return;
        if (!update_pending()) present();
        wait_for_events(-1);
    }
}

void pc_wait_frame()
{
    const std::int64_t deadline = next_frame_start_ns(terminal.frame_epoch_ns, monotonic_now_ns());
    while (monotonic_now_ns() < deadline) wait_for_events(deadline);
    present();
    pc_check_os_break();
}

void pc_beep()
{
    add_output("\a", 1);
}

void pc_shutdown()
{
    if (!terminal.lost) {
        // The last frame goes out whole, after whatever is still on its way; then the terminal's
        // own settings, and the line end the DOS shell writes before its prompt.
        drain_update();
        presenter_end(terminal.shown);
        present();
        drain_update();
        add_output(presenter_restore_terminal, sizeof presenter_restore_terminal - 1);
        add_output(presenter_end_line, sizeof presenter_end_line - 1);
        drain_update();
        await_charset_answer();
    }
    tty_restore_mode();
    tty_close();
    signals_restore();
}

// The message comes after the signals are given back, so a reader that has gone away would kill
// the process with SIGPIPE before it could end with its status. SIGPIPE is held back for the write
// and the one it raised is taken away again: the message is then lost, and the status stands.
void pc_write_standard_output(const char* text, std::size_t length)
{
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
    std::exit(status);
}
