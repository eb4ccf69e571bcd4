#pragma once

// What the loop's user hands it for a run (terminal_loop.h has the setters): a door's taker of
// the answers to its own questions, and the words the ends write beyond the presenter's own. The
// loop's state (loop_state.h) keeps them; this header is apart so that the state needs nothing
// of the loop's interface.

#include <cstddef>

#include "pc/terminal/keys/terminal_answer.h"

// The terminal's answers that the loop does not take itself (the device attributes, a cursor
// position that is no answer to the character set question) go to the taker, which returns
// whether the answer was its own.
struct TerminalAnswerTaker {
    bool (*take)(const TerminalAnswer& answer);
    bool (*due)();  // an answer to the taker's questions is still to come
};

// What the end of a run writes after the restore in place of the DOS shell's line end.
inline constexpr std::size_t terminal_end_text_max = 64;
// What every end writes after the restore, for what a door took over.
inline constexpr std::size_t terminal_restore_extra_max = 16;
