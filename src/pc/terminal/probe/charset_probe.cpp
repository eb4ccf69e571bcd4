#include "pc/terminal/probe/charset_probe.h"

bool charset_probe_answer(const TerminalAnswer& answer, GlyphEncoding& encoding)
{
    // Any row from 2 (the key parser reads none above as an answer): the row below the cursor.
    if (answer.kind != TerminalAnswerKind::cursor_position || answer.parameter_count != 2 ||
        answer.parameters[0] < 2) {
        return false;
    }
    switch (answer.parameters[1]) {
        case 2:
            encoding = GlyphEncoding::utf8;
            return true;
        case 3:
            encoding = GlyphEncoding::cp437;
            return true;
        default:
            return false;
    }
}
