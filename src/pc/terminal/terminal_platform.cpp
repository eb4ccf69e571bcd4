// The terminal platform: the PC's display and keyboard on /dev/tty, or, for a bulletin board's
// door, on the socket the board hands over (see door.h).
//
// The emulated display is brought up to date on the terminal whenever the program waits, for a
// key or for a retrace, and just before the process ends. An update is one write. On a terminal
// that cannot keep up (a slow link), an update still on its way is never queued behind another:
// frames are skipped while it drains, the emulated state keeps advancing, and the next update
// carries the difference to what the terminal then shows, so the last frame is always exact.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/pc.h"
#include "pc/terminal/charset_probe.h"
#include "pc/terminal/colour_depth.h"
#include "pc/terminal/cterm.h"
#include "pc/terminal/door.h"
#include "pc/terminal/door_time.h"
#include "pc/terminal/frame_clock.h"
#include "pc/terminal/key_parser.h"
#include "pc/terminal/presenter.h"
#include "pc/terminal/signals.h"
#include "pc/terminal/telnet.h"
#include "pc/terminal/tty.h"

namespace {

constexpr std::int64_t escape_timeout_ns = 50'000'000;  // a lone ESC is the Escape key after this
constexpr int shutdown_drain_ms = 2000;                 // the last update's longest wait
constexpr int charset_answer_wait_ms = 250;             // at the end, for an answer still to come

// The line of a door (zykeapp --door32): which it is, and the caller's time.
struct DoorLine {
    bool active;
    bool socket;       // a board's socket, with telnet on it; otherwise the controlling terminal
    int socket_flags;  // as found, given back at the end
    TelnetFilter telnet;
    std::uint16_t rows;  // a socket's size: 80x25 unless the terminal reports its own
    std::uint16_t columns;
    std::int64_t start_ns;
    std::int64_t last_key_ns;
    bool time_up;
    bool size_asked;  // the size question's answer has not come yet
};

struct TerminalState {
    int line;  // the descriptor read and written: /dev/tty, or a board's socket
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

    DoorLine door;
};

TerminalState terminal;

bool on_socket()
{
    return terminal.door.socket;
}

std::int64_t door_time_limit()
{
    return door_time_limit_ns(terminal.door.start_ns, door_settings.minutes_left, terminal.door.last_key_ns);
}

// The caller's time is over: the run ends as at a hang-up, and the end says why.
void door_check_time()
{
    if (!terminal.door.active || terminal.door.time_up || monotonic_now_ns() < door_time_limit()) return;
    terminal.door.time_up = true;
    pc_signal_os_break();
}

// Bytes just read from a socket: telnet taken out, and Ctrl-C, which no terminal driver turns
// into a signal here, made the break key. Returns how many bytes are left.
std::size_t door_socket_input(std::uint8_t* bytes, std::size_t length)
{
    length = telnet_filter_input(terminal.door.telnet, bytes, length, bytes);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] == 0x03) {
            pc_signal_break();
        } else {
            bytes[kept++] = bytes[i];
        }
    }
    return kept;
}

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
        const ssize_t written = write(terminal.line, terminal.update + terminal.update_sent,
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
    // On a socket every 0xFF is doubled afterwards, in place: half the buffer holds any update.
    const std::size_t room = on_socket() ? sizeof terminal.update / 2 : sizeof terminal.update;
    terminal.update_length =
        present_display(terminal.shown, terminal.depth, terminal.encoding, terminal.update, room);
    if (on_socket()) terminal.update_length = telnet_escape_in_place(terminal.update, terminal.update_length);
    terminal.update_sent = 0;
    send_update();
}

void add_output(const char* bytes, std::size_t length)
{
    if (terminal.lost) return;
    if (!update_pending()) terminal.update_length = terminal.update_sent = 0;
    if (terminal.update_length + 2 * length > sizeof terminal.update) return;
    std::memcpy(terminal.update + terminal.update_length, bytes, length);
    if (on_socket()) length = telnet_escape_in_place(terminal.update + terminal.update_length, length);
    terminal.update_length += length;
    send_update();
}

// The terminal's size, or the classic 80x24 when it does not say.
void terminal_size(std::uint16_t& rows, std::uint16_t& columns)
{
    if (on_socket()) {
        rows = terminal.door.rows;
        columns = terminal.door.columns;
    } else if (!tty_window_size(rows, columns)) {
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
        if (!on_socket()) tty_enter_raw_mode();
        add_output(presenter_take_terminal, sizeof presenter_take_terminal - 1);
        resize();
    }
    if (signals_take_resize()) resize();
}

// What the terminal said to the questions asked at start (door_ask_terminal).
void door_take_answer(const TerminalAnswer& answer)
{
    if (answer_names_cterm(answer)) terminal.depth = ColourDepth::truecolour;
    if (answer.kind == TerminalAnswerKind::cursor_position && terminal.door.size_asked &&
        answer.parameter_count == 2 && answer.parameters[1] >= 1) {
        terminal.door.size_asked = false;
        // The question asked for row and column 999; a terminal never says more.
        terminal.door.rows =
            static_cast<std::uint16_t>(answer.parameters[0] < 999 ? answer.parameters[0] : 999);
        terminal.door.columns =
            static_cast<std::uint16_t>(answer.parameters[1] < 999 ? answer.parameters[1] : 999);
        resize();
    }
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
        if (result.has_key) {
            pc_key_buffer_push(result.entry);
            terminal.door.last_key_ns = monotonic_now_ns();
        }
        if (terminal.door.active) {
            door_take_answer(result.answer);
        } else {
            take_charset_answer(result.answer);
        }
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
        const ssize_t got = read(terminal.line, terminal.input + terminal.input_length, room);
        if (got > 0) {
            std::size_t length = static_cast<std::size_t>(got);
            if (on_socket()) length = door_socket_input(terminal.input + terminal.input_length, length);
            terminal.input_length += length;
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
        fds[count++] = pollfd{terminal.line, events, 0};
    }
    // A lone ESC becomes a key once its wait is over, but only when the buffer has room for it;
    // until then there is no reason to wake for it.
    if (key_parser_has_pending(terminal.parser) && pc_key_buffer_room()) {
        const std::int64_t escape_deadline = terminal.last_input_ns + escape_timeout_ns;
        if (deadline_ns < 0 || escape_deadline < deadline_ns) deadline_ns = escape_deadline;
    }
    if (terminal.door.active && (deadline_ns < 0 || door_time_limit() < deadline_ns)) {
        deadline_ns = door_time_limit();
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
    door_check_time();
    if (key_parser_has_pending(terminal.parser) && terminal.input_length == 0 &&
        monotonic_now_ns() - terminal.last_input_ns >= escape_timeout_ns) {
        time_out_pending_keys();
    }
}

// A door speaks as the board's callers' terminals expect: raw CP437 both ways whatever TERM and
// LANG say (a board sets neither for its caller), 16 colours until the terminal says it is a CTerm.
// A caller whose terminal speaks plain ASCII gets one line and the door ends.
void door_start()
{
    if (door_settings.ascii_only) {
        static const char message[] = "Sorry, this door needs an ANSI terminal.\r\n";
        const ssize_t ignored = write(terminal.line, message, sizeof message - 1);
        (void)ignored;
        if (on_socket()) {
            fcntl(terminal.line, F_SETFL, terminal.door.socket_flags);
        } else {
            tty_close();
        }
        std::exit(1);
    }
    terminal.door.active = true;
    terminal.door.rows = 25;
    terminal.door.columns = 80;
    telnet_reset(terminal.door.telnet);
    terminal.door.start_ns = terminal.door.last_key_ns = monotonic_now_ns();
    terminal.depth = ColourDepth::ansi16;
    terminal.encoding = GlyphEncoding::cp437_board;
    key_parser_set_cp437_input(terminal.parser, true);
}

// Questions whose answers come whenever they come (nothing waits for them): the terminal's kind
// (CTerm answers DA with "CSI = 67;84;101;114;109;..."), and on a socket its size, as the
// cursor's place after a move to the far corner.
void door_ask_terminal()
{
    static const char device_attributes[] = "\x1b[c";
    add_output(device_attributes, sizeof device_attributes - 1);
    if (on_socket()) {
        static const char size_query[] = "\x1b[s\x1b[999;999H\x1b[6n\x1b[u";
        add_output(size_query, sizeof size_query - 1);
        terminal.door.size_asked = true;
    }
}

// After the terminal's own settings are back: the reason on a line of its own at the bottom.
void door_say_time_is_up()
{
    char text[48];
    const int rows = terminal.shown.terminal_rows != 0 ? terminal.shown.terminal_rows : 25;
    const int length = std::snprintf(text, sizeof text, "\x1b[%d;1H\r\nTime is up.\r\n", rows);
    if (length > 0) add_output(text, static_cast<std::size_t>(length));
}

// Waits, for a bounded time, until the terminal has taken everything sent.
void drain_update()
{
    const std::int64_t give_up = monotonic_now_ns() + std::int64_t{shutdown_drain_ms} * 1'000'000;
    send_update();
    while (update_pending() && !terminal.lost && monotonic_now_ns() < give_up) {
        pollfd out{terminal.line, POLLOUT, 0};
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
        pollfd in{terminal.line, POLLIN, 0};
        if (poll(&in, 1, 20) > 0) read_input();
    }
}

}  // namespace

void pc_start()
{
    if (door_settings.socket_line) {
        terminal.line = door_settings.socket;
        terminal.door.socket = true;
        terminal.door.socket_flags = fcntl(terminal.line, F_GETFL);
        fcntl(terminal.line, F_SETFL, terminal.door.socket_flags | O_NONBLOCK);
    } else if (tty_open()) {
        terminal.line = tty_descriptor();
    } else {
        static const char message[] = "zykeapp: no terminal to run on\n";
        const ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
        (void)ignored;
        std::exit(1);
    }
    key_parser_reset(terminal.parser);
    if (door_settings.active) {
        door_start();
    } else {
        terminal.depth = detect_colour_depth();
        terminal.encoding = detect_glyph_encoding();
        key_parser_set_cp437_input(terminal.parser, terminal.encoding == GlyphEncoding::cp437);
    }

    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    // The screen as found counts as 80x25 colour text, or 80x50 on a taller terminal.
    pc_reset_display(3, rows > 25 ? 50 : 25);
    presenter_reset(terminal.shown, rows, columns);

    signals_install();
    if (!on_socket()) tty_enter_raw_mode();
    add_output(presenter_take_terminal, sizeof presenter_take_terminal - 1);
    if (door_settings.active) {
        door_ask_terminal();  // a door's character set is CP437 whatever the terminal says
    } else if (rows >= charset_probe_min_rows) {
        // Asked now, in raw mode (an answer is never echoed), during the first fade, which draws
        // nothing: the answer is most likely in before the first screen, which never waits for it.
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
        if (terminal.door.time_up) {
            door_say_time_is_up();
        } else {
            add_output(presenter_end_line, sizeof presenter_end_line - 1);
        }
        drain_update();
        await_charset_answer();
    }
    if (on_socket()) {
        fcntl(terminal.line, F_SETFL, terminal.door.socket_flags);
    } else {
        tty_restore_mode();
        tty_close();
    }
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
