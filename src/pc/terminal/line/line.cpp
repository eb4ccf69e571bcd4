#include "pc/terminal/line/line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "pc/terminal/line/frame_clock.h"
#include "pc/terminal/line/telnet.h"

namespace {

struct Line {
    int descriptor = -1;
    bool terminal = false;  // /dev/tty, opened here: its settings are changed and given back
    termios original_mode{};
    int original_flags = 0;
    std::uint16_t attached_rows = 0;  // the size given with a line that is no terminal
    std::uint16_t attached_columns = 0;
    bool telnet = false;  // a board's socket
};

Line line;

bool make_non_blocking(int descriptor)
{
    line.original_flags = fcntl(descriptor, F_GETFL);
    // Our own open file description for /dev/tty: non-blocking here leaves the shell's alone.
    return line.original_flags != -1 && fcntl(descriptor, F_SETFL, line.original_flags | O_NONBLOCK) == 0;
}

// tcsetattr succeeds when the terminal took any one of the settings: the rest are compared.
bool took_mode(const termios& wanted)
{
    termios now{};
    if (tcgetattr(line.descriptor, &now) != 0) return false;
    const bool same = now.c_iflag == wanted.c_iflag && now.c_oflag == wanted.c_oflag &&
                      now.c_cflag == wanted.c_cflag && now.c_lflag == wanted.c_lflag &&
                      now.c_cc[VMIN] == wanted.c_cc[VMIN] && now.c_cc[VTIME] == wanted.c_cc[VTIME] &&
                      now.c_cc[VINTR] == wanted.c_cc[VINTR];
    if (!same) errno = EINVAL;
    return same;
}

}  // namespace

bool line_open_terminal()
{
    line = Line{};
    const int descriptor = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    return descriptor >= 0 && line_take_terminal(descriptor);
}

bool line_take_terminal(int descriptor)
{
    line = Line{};
    if (tcgetattr(descriptor, &line.original_mode) != 0 || !make_non_blocking(descriptor)) {
        const int saved_errno = errno;
        close(descriptor);
        line = Line{};
        errno = saved_errno;
        return false;
    }
    line.descriptor = descriptor;
    line.terminal = true;
    return true;
}

bool line_attach(int descriptor, std::uint16_t rows, std::uint16_t columns)
{
    line = Line{};
    if (!make_non_blocking(descriptor)) {
        line = Line{};
        return false;
    }
    line.descriptor = descriptor;
    line.attached_rows = rows;
    line.attached_columns = columns;
    return true;
}

bool line_enter_raw_mode()
{
    if (!line.terminal) return true;
    termios raw = line.original_mode;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                          IXOFF | IXANY);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // Ctrl-C stays the break key, as a signal; NOFLSH keeps the kernel from throwing away an
    // update still queued for the terminal when it comes, which the presenter counts as shown.
    raw.c_lflag |= ISIG | NOFLSH;
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VINTR] = 0x03;
    // Ctrl-\ and Ctrl-Z are keys of their own (28 and 26), not quit and suspend.
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(line.descriptor, TCSANOW, &raw) == 0 && took_mode(raw);
}

bool line_restore_mode()
{
    if (!line.terminal) return true;
    return tcsetattr(line.descriptor, TCSANOW, &line.original_mode) == 0 && took_mode(line.original_mode);
}

void line_discard_input()
{
    if (line.descriptor < 0) return;
    if (line.terminal) {
        tcflush(line.descriptor, TCIFLUSH);
        return;
    }
    char bytes[4096];
    while (read(line.descriptor, bytes, sizeof bytes) > 0) {}
}

void line_close()
{
    if (line.descriptor < 0) return;
    fcntl(line.descriptor, F_SETFL, line.original_flags);
    if (line.terminal) close(line.descriptor);
    line = Line{};
}

int line_descriptor()
{
    return line.descriptor;
}

bool line_is_terminal()
{
    return line.terminal;
}

void line_set_size(std::uint16_t rows, std::uint16_t columns)
{
    line.attached_rows = rows;
    line.attached_columns = columns;
}

bool line_window_size(std::uint16_t& rows, std::uint16_t& columns)
{
    if (!line.terminal) {
        rows = line.attached_rows;
        columns = line.attached_columns;
        return rows != 0 && columns != 0;
    }
    winsize size{};
    if (ioctl(line.descriptor, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

void line_emergency_restore_mode()
{
    if (line.descriptor >= 0 && line.terminal) tcsetattr(line.descriptor, TCSANOW, &line.original_mode);
}

void line_use_telnet()
{
    line.telnet = true;
}

bool line_speaks_telnet()
{
    return line.telnet;
}

std::size_t line_escape_in_place(char* buffer, std::size_t length)
{
    return line.telnet ? telnet_escape_in_place(buffer, length) : length;
}

void line_write_now(const char* bytes, std::size_t length)
{
    if (line.descriptor < 0) return;
    // A piece at a time through a buffer with room for the piece escaped.
    char piece[256];
    while (length != 0) {
        std::size_t count = length < sizeof piece / 2 ? length : sizeof piece / 2;
        for (std::size_t i = 0; i < count; ++i) piece[i] = bytes[i];
        bytes += count;
        length -= count;
        count = line_escape_in_place(piece, count);
        std::size_t sent = 0;
        while (sent < count) {
            const ssize_t written = write(line.descriptor, piece + sent, count - sent);
            if (written <= 0) return;
            sent += static_cast<std::size_t>(written);
        }
    }
}

std::ptrdiff_t line_read(std::uint8_t* bytes, std::size_t room)
{
    for (;;) {
        const ssize_t got = read(line.descriptor, bytes, room);
        if (got > 0) return got;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return 0;
        return -1;  // end of file or EIO: the link dropped
    }
}

std::ptrdiff_t line_write(const char* bytes, std::size_t length)
{
    for (;;) {
        const ssize_t written = write(line.descriptor, bytes, length);
        if (written > 0) return written;
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) return 0;
        return -1;
    }
}

LineEvents line_wait(bool on_line, bool want_read, bool want_write, int wake_descriptor,
                     std::int64_t deadline_ns)
{
    pollfd fds[2] = {};
    nfds_t count = 0;
    if (wake_descriptor >= 0) fds[count++] = pollfd{wake_descriptor, POLLIN, 0};
    const nfds_t line_at = count;
    if (on_line) {
        short events = 0;
        if (want_read) events |= POLLIN;
        if (want_write) events |= POLLOUT;
        fds[count++] = pollfd{line.descriptor, events, 0};
    }
    timespec timeout{};
    if (deadline_ns >= 0) {
        std::int64_t left = deadline_ns - monotonic_now_ns();
        if (left < 0) left = 0;
        timeout =
            timespec{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    }
    LineEvents events{};
    if (ppoll(fds, count, deadline_ns >= 0 ? &timeout : nullptr, nullptr) <= 0 || !on_line) return events;
    const short revents = fds[line_at].revents;
    events.readable = (revents & POLLIN) != 0;
    events.writable = (revents & POLLOUT) != 0;
    events.hung_up = (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return events;
}
