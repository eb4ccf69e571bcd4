#pragma once

// The terminal platform's loop: the update on its way to the line, the bytes read from the line,
// the keys parsed from them, and the pacing by the terminal's answers. Its state (loop_state.h),
// in parts, is reset by a run (or a test, over a socketpair); the line itself is line.h's.
//
// An update is one write, and at most one is on its way: while it is, or while pacing waits for
// the terminal's answers, no new update is made. The emulated state keeps advancing meanwhile,
// and the next update carries the difference to what the terminal then shows, so the last frame
// is always exact.
//
// Keys: everything read is parsed at once into keys waiting on this side (so that the terminal's
// answers behind a paste are seen at once), and the keys move into the PC's buffer as it has
// room. A lone ESC becomes the Esc key after 50 ms without input.

#include <cstddef>
#include <cstdint>

#include "pc/terminal/draw/presenter.h"
#include "pc/terminal/keys/terminal_answer.h"
#include "pc/terminal/loop/run_settings.h"
#include "pc/terminal/pace/pacing.h"

inline constexpr std::int64_t terminal_escape_timeout_ns = 50'000'000;

// A fresh run on the line as it is now: nothing sent or read, no key waiting, pacing probing, and
// the terminal's content unknown at the size it has.
void terminal_loop_reset(ColourDepth depth, GlyphEncoding encoding);

// The terminal's size, or the classic 80x24 when it does not say.
void terminal_size(std::uint16_t& rows, std::uint16_t& columns);

// The line went away (end of file, an error, a hang-up): nothing more is read or written.
bool terminal_lost();
bool terminal_update_pending();
const Pacing& terminal_pacing();

// Sends what the line takes of the update without blocking.
void terminal_send_update();
// Bytes sent after whatever is on its way (the beep, a mode). Nothing is ever dropped: false,
// with nothing added, when the buffer has no room for them until the update has gone out.
bool terminal_add_output(const char* bytes, std::size_t length);
// Makes the next update, if none is on its way and pacing allows one.
void terminal_present();
// Takes the keys and answers out of what was read, and moves keys into the PC's buffer.
void terminal_feed_keys();
// One wait for input, output room, a signal, the Esc timeout, pacing's own deadline or the given
// deadline (-1: none); then what came is acted on (keys, answers, signals).
void terminal_wait_for_events(std::int64_t deadline_ns);
// A full redraw at the size the terminal has now.
void terminal_resize();
// The terminal's answers that the loop does not take itself go to the taker (run_settings.h): a
// door's, for the questions it asks (pc/door). A reset sets none.
void terminal_set_answer_taker(const TerminalAnswerTaker* taker);
// The colours the screen is drawn in from the next update on (a door's caller said it has more);
// the terminal's own palette, where it carries the colours, stays in use until the end.
void terminal_set_colour_depth(ColourDepth depth);
// Output added while held is sent together, in one write, when the hold ends.
void terminal_hold_output(bool hold);
// Takes the terminal over at start: asks its cursor shape, default colours and palette before
// anything changes them (colour_takeover.h), then turns the PC's cursor on. The
// device attributes question that follows in the same write (the character set's, or a door's)
// fences the answers; nothing waits for them. A palette found usable carries the colours from
// then on; the ends give everything back.
void terminal_take_over();
// The device attributes named a CTerm (SyncTERM and its kin), found once for every room.
bool terminal_is_cterm();
// When a key was last parsed from the line (the reset counts as one).
std::int64_t terminal_last_key_ns();
// While output waits for the line to take it: since when the line has taken no byte and the
// terminal has sent none (an answer or a key). -1 when no output waits.
std::int64_t terminal_stalled_since_ns();
// What the end of a run writes after the restore in place of the DOS shell's line end (at most
// terminal_end_text_max bytes).
void terminal_set_end_text(const char* text, std::size_t length);
// What every end (a suspend and a fatal signal included) writes after the restore, for what a
// door took over beyond the presenter's own (at most terminal_restore_extra_max bytes).
void terminal_set_restore_extra(const char* text, std::size_t length);

// Asks which character set the terminal decodes (charset_probe.h), when it has the rows for the
// question; the answer, whenever it comes, sets the encoding of the screen and of typed bytes.
void terminal_ask_charset();

// The ends, in give_back.cpp.
//
// Gives the terminal back, by the deadline, before the program leaves or is suspended. No escape
// sequence is ever cut: the update on its way is finished while the line takes it (and then the
// last frame is sent whole, when last_frame is true); what has not gone out by half the time is
// cut at the first place where no sequence is open, and the restore follows it. Then the
// outstanding answers are waited for (about one round trip, at most half a second), and what
// the terminal sent and nobody read is thrown away, so that no answer reaches the shell.
// end_of_run: the run ends here (not a suspend), so the last frame is the one that stays and the
// restore ends with the line end the DOS shell writes before its prompt.
void terminal_give_back(std::int64_t deadline_ns, bool last_frame, bool end_of_run);
// The same for a fatal signal, with async-signal-safe calls only and no waiting: what the line
// takes at once of the sequence under way, then the line's settings and the restore.
void terminal_emergency_give_back();
// Suspended from outside (SIGTSTP): the terminal goes back to the shell whole, then the process
// stops; terminal_resume, at SIGCONT, takes the terminal again and redraws it.
void terminal_suspend();
void terminal_resume();
