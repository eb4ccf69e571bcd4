#include "pc/terminal/line/signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "pc/pc.h"
#include "pc/terminal/line/line.h"
#include "pc/trace/run_end.h"
#include "pc/trace/trace.h"

namespace {

int wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t resize_flag;
volatile std::sig_atomic_t continue_flag;
volatile std::sig_atomic_t stop_flag;
SignalsFatalRestore fatal_restore;

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT, SIGTSTP, SIGPIPE};
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction previous_handled[sizeof handled_signals / sizeof handled_signals[0]];
struct sigaction previous_fatal[sizeof fatal_signals / sizeof fatal_signals[0]];

void wake()
{
    const int saved_errno = errno;
    const char byte = 0;
    const ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
    errno = saved_errno;
}

void on_signal(int number)
{
    switch (number) {
        case SIGINT:
            run_end_name(RunEnd::break_key);
            pc_signal_break();
            break;
        case SIGTERM:
        case SIGHUP:
            run_end_name(number == SIGHUP ? RunEnd::sighup : RunEnd::sigterm);
            pc_signal_os_break();
            break;
        case SIGWINCH:
            resize_flag = 1;
            break;
        case SIGCONT:
            continue_flag = 1;
            break;
        case SIGTSTP:
            // Suspended from outside (Ctrl-Z itself is a key). The main thread gives the terminal
            // back whole (an update may be half written) and then stops the process.
            stop_flag = 1;
            break;
        default:
            break;
    }
    wake();
}

// The terminal is given back before the default action (a core dump, most likely) is taken.
void on_fatal_signal(int number)
{
    trace_emergency_finish(number);
    if (fatal_restore != nullptr) {
        fatal_restore();
    } else {
        line_emergency_restore_mode();
    }
    signal(number, SIG_DFL);
    raise(number);
}

bool install(int number, void (*handler)(int), struct sigaction& previous)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a signal ends a wait at once
    return sigaction(number, &action, &previous) == 0;
}

constexpr std::size_t handled_count = sizeof handled_signals / sizeof handled_signals[0];
constexpr std::size_t fatal_count = sizeof fatal_signals / sizeof fatal_signals[0];
// How many of each are in force, so that a failed install gives back exactly what it took.
std::size_t handled_installed;
std::size_t fatal_installed;

}  // namespace

bool signals_install()
{
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        return false;
    }
    handled_installed = fatal_installed = 0;
    for (; handled_installed < handled_count; ++handled_installed) {
        const int number = handled_signals[handled_installed];
        // A broken pipe becomes an error return, not a death (the files ignore SIGXFSZ likewise).
        if (!install(number, number == SIGPIPE ? SIG_IGN : on_signal, previous_handled[handled_installed]))
            break;
    }
    if (handled_installed == handled_count) {
        for (; fatal_installed < fatal_count; ++fatal_installed) {
            if (!install(fatal_signals[fatal_installed], on_fatal_signal, previous_fatal[fatal_installed]))
                break;
        }
    }
    if (handled_installed == handled_count && fatal_installed == fatal_count) return true;
    const int saved_errno = errno;
    signals_restore();
    errno = saved_errno;
    return false;
}

void signals_restore()
{
    // What sigaction handed out a moment ago it takes back: there is nothing to check.
    for (std::size_t i = 0; i < handled_installed; ++i)
        sigaction(handled_signals[i], &previous_handled[i], nullptr);
    for (std::size_t i = 0; i < fatal_installed; ++i)
        sigaction(fatal_signals[i], &previous_fatal[i], nullptr);
    handled_installed = fatal_installed = 0;
}

void signals_restore_at_end()
{
    for (std::size_t i = 0; i < handled_installed; ++i) {
        const int number = handled_signals[i];
        if (number != SIGINT && number != SIGTERM && number != SIGHUP)
            sigaction(number, &previous_handled[i], nullptr);
    }
    for (std::size_t i = 0; i < fatal_installed; ++i)
        sigaction(fatal_signals[i], &previous_fatal[i], nullptr);
    handled_installed = fatal_installed = 0;
}

int signals_wake_descriptor()
{
    return wake_pipe[0];
}

void signals_drain_wake()
{
    char bytes[64];
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {}
}

bool signals_take_resize()
{
    const bool taken = resize_flag != 0;
    resize_flag = 0;
    return taken;
}

void signals_set_fatal_restore(SignalsFatalRestore restore)
{
    fatal_restore = restore;
}

bool signals_take_stop()
{
    const bool taken = stop_flag != 0;
    stop_flag = 0;
    return taken;
}

void signals_reset_flags()
{
    resize_flag = 0;
    continue_flag = 0;
    stop_flag = 0;
}

bool signals_take_continue()
{
    const bool taken = continue_flag != 0;
    continue_flag = 0;
    return taken;
}
