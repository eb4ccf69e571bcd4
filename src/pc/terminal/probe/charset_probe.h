#pragma once

// Which character set the terminal decodes, asked of the terminal itself: the locale may say
// nothing (LANG unset over SSH, in a container), name no Linux locale (LC_CTYPE=UTF-8 from a
// Mac), or be wrong for the terminal at hand.
//
// The question writes é as UTF-8 (two bytes) at column 1 of the row below the cursor (the
// cursor's own on the bottom row: CUD stops there), asks where the cursor is (DSR 6), and erases
// what it wrote, all in one write, with the cursor saved and restored around it. A terminal that
// decodes UTF-8 draws one character and answers column 2; an 8-bit terminal draws two and answers
// column 3. Below the cursor, because a program starts on a fresh line with nothing under it,
// where row 2 holds the applicant's own text; and never on row 1, as an answer there (CSI 1;2 R)
// is what xterm sends for Shift+F3. Nothing waits for the answer: it comes in among the keys, the
// key parser takes it out, and the platform hands it here.

#include "pc/terminal/draw/terminal_kind.h"
#include "pc/terminal/keys/terminal_answer.h"

// Save cursor, CUD 1, CR, é, DSR 6, CR, ECH 2, restore cursor.
inline constexpr char charset_probe_question[] =
    "\x1b"
    "7\x1b[B\r\xc3\xa9\x1b[6n\r\x1b[2X\x1b"
    "8";

// An 8-bit terminal may decode UTF-8 once it is asked to (ISO 2022's DOCS: xterm in its Latin-1
// mode, the Linux console), and draws the pictures then; a CTerm draws code page 437 itself and
// is never asked, nor is a terminal whose device attributes say a VT100 (urxvt prints the G). After the
// switch the question is asked again: only a terminal that now answers column 2 gets UTF-8, and every end
// switches it back. One that still answers column 3 took the switch for nothing and is left as it is.
inline constexpr char charset_probe_utf8_switch[] = "\x1b%G";
inline constexpr char charset_probe_utf8_switch_back[] = "\x1b%@";
// Asked before the question, so that its answer, which comes first, says whether the terminal is
// a CTerm by the time the question's answer comes.
inline constexpr char charset_probe_device_attributes[] = "\x1b[c";

// The question needs a row below row 1 to write on.
inline constexpr int charset_probe_min_rows = 2;

// What an answer says: false when it is no answer to the question (another column); otherwise the
// encoding the terminal decodes.
bool charset_probe_answer(const TerminalAnswer& answer, GlyphEncoding& encoding);
