#include "pc/terminal/probe/colour_depth.h"

#include "pc/ascii.h"

namespace {

bool equal_ignoring_case(const char* text, const char* lower_case)
{
    while (*text != '\0' && ascii_lower(*text) == *lower_case) {
        ++text;
        ++lower_case;
    }
    return *text == '\0' && *lower_case == '\0';
}

// Compares text up to end (or its terminator) with "utf8", ignoring case and '-' or '_'.
bool names_utf8(const char* text, const char* end)
{
    const char* wanted = "utf8";
    for (; text != end && *text != '\0'; ++text) {
        if (*text == '-' || *text == '_') continue;
        if (*wanted == '\0' || ascii_lower(*text) != *wanted) return false;
        ++wanted;
    }
    return *wanted == '\0';
}

}  // namespace

ColourDepth choose_colour_depth(const char* colorterm, bool terminfo_direct_colour, int terminfo_colours)
{
    if (colorterm != nullptr &&
        (equal_ignoring_case(colorterm, "truecolor") || equal_ignoring_case(colorterm, "24bit"))) {
        return ColourDepth::truecolour;
    }
    if (terminfo_direct_colour) return ColourDepth::truecolour;
    if (terminfo_colours >= 256) return ColourDepth::indexed256;
    return ColourDepth::ansi16;
}

GlyphEncoding choose_glyph_encoding(const char* codeset)
{
    if (codeset == nullptr || *codeset == '\0') return GlyphEncoding::cp437;
    return names_utf8(codeset, nullptr) ? GlyphEncoding::utf8 : GlyphEncoding::cp437;
}

GlyphEncoding glyph_encoding_of_locale_name(const char* locale_name)
{
    if (locale_name == nullptr) return GlyphEncoding::cp437;
    const char* codeset = locale_name;
    while (*codeset != '\0' && *codeset != '.') ++codeset;
    // A codeset alone ("UTF-8", as macOS sets LC_CTYPE) names no Linux locale but still says
    // what the terminal speaks.
    if (*codeset != '.') return names_utf8(locale_name, nullptr) ? GlyphEncoding::utf8 : GlyphEncoding::cp437;
    ++codeset;
    const char* end = codeset;
    while (*end != '\0' && *end != '@') ++end;
    if (end == codeset) return GlyphEncoding::cp437;
    return names_utf8(codeset, end) ? GlyphEncoding::utf8 : GlyphEncoding::cp437;
}
