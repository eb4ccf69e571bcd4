// The look-ups behind the colour depth and glyph encoding: environment, terminfo and locale.

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "pc/terminal/probe/colour_depth.h"

// Last: term.h defines macros with everyday names (columns, lines).
#include <curses.h>
#include <term.h>

ColourDepth detect_colour_depth()
{
    bool direct_colour = false;
    int colours = -1;
    // With an error pointer setupterm neither prints nor exits on an unknown terminal. Our entry
    // is made current only for the look-up; whatever was current before comes back.
    TERMINAL* previous = set_curterm(nullptr);
    int error = 0;
    if (setupterm(nullptr, -1, &error) == OK) {
        direct_colour = tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || tigetflag("Tc") > 0;
        colours = tigetnum("colors");
    }
    del_curterm(set_curterm(previous));
    return choose_colour_depth(std::getenv("COLORTERM"), direct_colour, colours);
}

GlyphEncoding detect_glyph_encoding()
{
    char found[256];
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const bool restore = current != nullptr && std::strlen(current) < sizeof found;
    if (restore) std::strcpy(found, current);

    GlyphEncoding encoding;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        encoding = choose_glyph_encoding(nl_langinfo(CODESET));
    } else {
        // The locale is named but not installed: the name still says what the terminal speaks.
        const char* name = nullptr;
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && *value != '\0') {
                name = value;
                break;
            }
        }
        encoding = glyph_encoding_of_locale_name(name);
    }
    if (restore) std::setlocale(LC_CTYPE, found);
    return encoding;
}
