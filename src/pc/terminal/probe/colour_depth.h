#pragma once

// How the terminal is spoken to: its colour depth and the form of the glyphs. The choose_
// functions are the decisions alone, from values already looked up; the detect_ functions look
// those values up (environment, terminfo, locale) and are what the terminal platform calls once
// at start. None of them writes to the terminal or waits for it.

#include "pc/terminal/draw/terminal_kind.h"

// 24-bit when COLORTERM is "truecolor" or "24bit" or terminfo has RGB or Tc; else 256 colours
// when terminfo's colors is at least 256; else the 16 ANSI colours. colorterm may be null.
ColourDepth choose_colour_depth(const char* colorterm, bool terminfo_direct_colour, int terminfo_colours);

// UTF-8 when the codeset is UTF-8 (in any spelling: "UTF-8", "utf8"); otherwise the raw CP437
// bytes. codeset may be null.
GlyphEncoding choose_glyph_encoding(const char* codeset);

// The codeset named by a locale name such as "en_US.UTF-8@euro", or by a codeset alone ("UTF-8"),
// decided as above; for a locale the C library does not have installed.
GlyphEncoding glyph_encoding_of_locale_name(const char* locale_name);

// COLORTERM, then the terminfo entry of TERM (read quietly: an unknown or missing TERM counts as
// a terminal without colour capabilities, never as an error).
ColourDepth detect_colour_depth();

// The codeset of the user's LC_CTYPE locale (LC_ALL, LC_CTYPE, LANG). The process's own locale
// is left as it was found.
GlyphEncoding detect_glyph_encoding();
