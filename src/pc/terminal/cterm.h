#pragma once

// SyncTERM and the other terminals of its family name themselves in their device attributes:
// CSI = 67;84;101;114;109;<major>;<minor> c, the letters of "CTerm". They draw 24-bit colour.

#include "pc/terminal/terminal_answer.h"

bool answer_names_cterm(const TerminalAnswer& answer);
