#include "pc/terminal/tty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "pc/terminal/presenter.h"

namespace {

int tty_fd = -1;
termios original_mode;
int original_flags;

}  // namespace

bool tty_open()
{
    tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_fd < 0) return false;
    if (tcgetattr(tty_fd, &original_mode) != 0) {
        close(tty_fd);
        tty_fd = -1;
        return false;
    }
    original_flags = fcntl(tty_fd, F_GETFL);
    // Our own open file description: non-blocking here leaves the shell's descriptors alone.
    fcntl(tty_fd, F_SETFL, original_flags | O_NONBLOCK);
    return true;
}

void tty_enter_raw_mode()
{
    termios raw = original_mode;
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
    tcsetattr(tty_fd, TCSANOW, &raw);
}

void tty_restore_mode()
{
    if (tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &original_mode);
}

void tty_close()
{
    if (tty_fd < 0) return;
    fcntl(tty_fd, F_SETFL, original_flags);
    close(tty_fd);
    tty_fd = -1;
}

int tty_descriptor()
{
    return tty_fd;
}

bool tty_window_size(std::uint16_t& rows, std::uint16_t& columns)
{
    winsize size{};
    if (ioctl(tty_fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

void tty_emergency_restore(bool end_of_run)
{
    if (tty_fd < 0) return;
    tcsetattr(tty_fd, TCSANOW, &original_mode);
    ssize_t ignored = write(tty_fd, presenter_restore_terminal, sizeof presenter_restore_terminal - 1);
    if (end_of_run) ignored = write(tty_fd, presenter_end_line, sizeof presenter_end_line - 1);
    (void)ignored;
}
