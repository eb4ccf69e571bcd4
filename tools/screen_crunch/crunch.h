#pragma once

// The encoder of crunched screen streams (the TheDraw run-length format that the program's
// decoder reads): colour codes only where the attribute changes, space and character runs where
// they are shorter than the literal cells, a line code after every row.

#include <cstdint>
#include <vector>

#include "screen_crunch/screen_source.h"
#include "screens/crunched_codes.h"

// The shortest stream of these codes that writes each row's cells from the start of its line,
// row after row. It opens with foreground 15 and a background code, so no cell is drawn in the
// decoder's starting attribute 0, and it never uses the blink toggle or codes 27-31. A row may
// be longer than 80 cells (its cells then go on into the rows below, as the decoder writes them);
// a run never crosses the end of its row.
std::vector<std::uint8_t> crunch_rows(const std::vector<SourceRow>& rows);
