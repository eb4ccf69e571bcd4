#pragma once

// SyncTERM and the other terminals of its family name themselves in their device attributes:
// CSI = 67;84;101;114;109;<major>;<minor> c, the letters of "CTerm". They draw 24-bit colour.

#include <cstdint>

#include "pc/terminal/keys/terminal_answer.h"

bool answer_names_cterm(const TerminalAnswer& answer);

// A CTerm shows a status row below the host's screen unless told otherwise (DECSSDT): SyncTERM's
// 80x25 and 80x50 modes then leave the host 24 or 49 rows. Hidden, the host has the whole mode.
inline constexpr char cterm_hide_status_row[] = "\x1b[0$~";
inline constexpr char cterm_show_status_row[] = "\x1b[1$~";
bool cterm_status_row_shown(std::uint16_t rows);
