#pragma once

// The terminal's side of the operator's trace (pc/trace/trace.h): its answers and what the
// platform found, in words.

#include "pc/terminal/draw/terminal_kind.h"
#include "pc/terminal/keys/terminal_answer.h"

const char* colour_depth_name(ColourDepth depth);
const char* glyph_encoding_name(GlyphEncoding encoding);

// A note of an answer as it came ("device attributes ?62;22") and what was made of it.
void trace_answer(const TerminalAnswer& answer, const char* meaning);
