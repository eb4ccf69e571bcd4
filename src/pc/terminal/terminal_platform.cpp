// The terminal platform: the PC's display and keyboard on /dev/tty.
//
// The emulated display is brought up to date on the terminal whenever the program waits, for a
// key or for a retrace, and just before the process ends (terminal_loop.h). On a terminal that
// cannot keep up (a slow link), frames are skipped while updates are on their way or their
// answers outstanding; the emulated state keeps advancing on the frame clock, so a fade still
// ends on time and the last frame is exact.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pc/pc.h"
#include "pc/terminal/colour_depth.h"
#include "pc/terminal/frame_clock.h"
#include "pc/terminal/line.h"
#include "pc/terminal/presenter.h"
#include "pc/terminal/signals.h"
#include "pc/terminal/terminal_loop.h"

namespace {

// The longest the end of a run waits on a link that has stalled, all told.
constexpr std::int64_t shutdown_budget_ns = 1'000'000'000;

std::int64_t frame_epoch_ns;

}  // namespace

void pc_start()
{
    if (!line_open_terminal()) {
        static const char message[] = "zykeapp: no terminal to run on\n";
        const ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
        (void)ignored;
        std::exit(1);
    }
    signals_reset_flags();
    terminal_loop_reset(detect_colour_depth(), detect_glyph_encoding());

    std::uint16_t rows, columns;
    terminal_size(rows, columns);
    // The screen as found counts as 80x25 colour text, or 80x50 on a taller terminal.
    pc_reset_display(3, rows > 25 ? 50 : 25);

    signals_install();
    line_enter_raw_mode();
    terminal_add_output(presenter_autowrap_off, sizeof presenter_autowrap_off - 1);
    frame_epoch_ns = monotonic_now_ns();
}

void pc_wait_for_key()
{
    for (;;) {
        pc_check_os_break();
        terminal_feed_keys();
        if (pc_key_buffer_has_entry()) return;
        terminal_present();
        terminal_wait_for_events(-1);
    }
}

void pc_wait_frame()
{
    const std::int64_t deadline = next_frame_start_ns(frame_epoch_ns, monotonic_now_ns());
    while (monotonic_now_ns() < deadline) terminal_wait_for_events(deadline);
    terminal_present();
    pc_check_os_break();
}

void pc_beep()
{
    // A beep behind a long update on a stalled link waits for room rather than being lost.
    while (!terminal_add_output("\a", 1)) {
        terminal_wait_for_events(-1);
        pc_check_os_break();
    }
}

void pc_shutdown()
{
    terminal_give_back(monotonic_now_ns() + shutdown_budget_ns, true);
    line_restore_mode();
    line_close();
    signals_restore();
}

void pc_write_standard_output(const char* text, std::size_t length)
{
    while (length != 0) {
        const ssize_t written = write(STDOUT_FILENO, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void pc_exit(std::uint8_t status)
{
    std::exit(status);
}
