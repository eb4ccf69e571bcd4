#pragma once

// The process's signals while the program runs. Handlers only set flags and wake the main
// thread through a pipe; everything else happens on the main thread.

#include <csignal>

// What a fatal signal does to give the terminal back, with async-signal-safe calls only, before
// the default action; without one, only the line's settings (line_emergency_restore_mode).
using SignalsFatalRestore = void (*)();

void signals_set_fatal_restore(SignalsFatalRestore restore);

// Installs the handlers, remembering the ones in force. False (errno says why) when one cannot
// be installed or the wake-up pipe made: then none is left installed.
bool signals_install();
// Puts the remembered handlers back (those installed: none after a failed install).
void signals_restore();
// The end of a run: as signals_restore, except that SIGINT, SIGTERM and SIGHUP stay on their
// flags until the process ends. The line's reads see a hang-up before the kernel's SIGHUP comes,
// which can then arrive after the run has chosen its status; under the default action it would
// end the process by the signal in place of that status.
void signals_restore_at_end();

// The read end of the wake-up pipe: readable after any handled signal.
int signals_wake_descriptor();
// Empties the wake-up pipe.
void signals_drain_wake();

// Set by SIGWINCH, SIGCONT and SIGTSTP; taken (and cleared) by the main thread.
bool signals_take_resize();
bool signals_take_continue();
bool signals_take_stop();
// Clears the three flags: a fresh run, for tests.
void signals_reset_flags();
