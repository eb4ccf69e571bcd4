#pragma once

// How the terminals applicants use treat a program's palette, its default colours and its
// questions, as they were seen to do in real terminals. A VtermScreen told to behave as one of
// these (VtermScreen::behave_as) plays that terminal: it takes or ignores the sets, answers or
// ignores the questions, in that terminal's forms. Without one it is libvterm as it is, which
// hands every palette sequence to its host and answers none of them.

#include <array>
#include <cstdint>
#include <string_view>

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct TerminalKind {
    std::string_view name = {};
    bool answers = true;         // false: nothing is answered, not even DA or DSR
    bool takes_palette = false;  // OSC 4 ; n ; colour sets entry n, and cells show it at once
    // More pairs than this in one OSC 4 and the whole sequence is ignored (alacritty); 0: no limit.
    int palette_pairs_max = 0;
    bool takes_linux_palette = false;      // the Linux console's ESC ] P n rrggbb and ESC ] R
    bool takes_palette_reset = false;      // OSC 104 puts entries back to the terminal's own
    bool answers_palette = false;          // OSC 4 ; n ; ? is answered OSC 4 ; n ; rgb:RRRR/GGGG/BBBB
    bool answer_names_entry = true;        // false: the answer leaves out the entry's number (tmux)
    bool takes_default_colours = false;    // OSC 10 / 11 ; colour, OSC 110 / 111
    bool answers_default_colours = false;  // OSC 10 / 11 ; ?
    bool answers_cursor_shape = false;     // DECRQSS for DECSCUSR (DCS $ q SP q ST)
    bool bel_ends_strings = true;          // false: only ST ends an OSC; a BEL inside it is passed over
    // How its OSC answers end: ST, BEL, or a lone ESC (urxvt); empty: as the question ended.
    std::string_view answer_end = {};
    std::string_view default_colour_answer_end = {};  // OSC 10 / 11's, where it differs (Konsole)
    int answer_digits = 4;                    // hex digits a channel in its answers (rgb:RR/GG/BB in CTerm)
    std::string_view device_attributes = {};  // its answer to DA (CSI c); empty: libvterm's own
    // What it makes of a question that is not its own, as the real one was seen to do:
    bool titles_linux_palette = false;   // ESC ] P ... ST becomes the window's title, and stays (kitty)
    bool prints_linux_palette = false;   // ESC ] P is passed over and what follows it printed (urxvt)
    bool prints_device_control = false;  // a DCS string it does not know is printed (GNU screen, PuTTY)
    bool has_colours = true;             // false: the terminal keeps the colours it has (libvterm's own)
    // A multiplexer inside another terminal (GNU screen in xterm): it answers DA, DSR and the
    // cursor position itself at once, and its OSC answers are the outside terminal's, passed on,
    // which come after its own, this much later (-1: it is no multiplexer).
    int outside_answers_delay_ms = -1;
    bool passes_on_background_alone = false;  // of those, OSC 11's alone comes through (GNU screen)
    std::array<Rgb, 16> palette{};            // its own entries 0-15
    Rgb foreground = {};                      // its default colours (SGR 39 and 49)
    Rgb background = {};
};

namespace terminal_kinds {

inline constexpr std::array<Rgb, 16> xterm_palette = {{{0, 0, 0},
                                                       {205, 0, 0},
                                                       {0, 205, 0},
                                                       {205, 205, 0},
                                                       {0, 0, 238},
                                                       {205, 0, 205},
                                                       {0, 205, 205},
                                                       {229, 229, 229},
                                                       {127, 127, 127},
                                                       {255, 0, 0},
                                                       {0, 255, 0},
                                                       {255, 255, 0},
                                                       {92, 92, 255},
                                                       {255, 0, 255},
                                                       {0, 255, 255},
                                                       {255, 255, 255}}};

// CTerm's VGA colours, as SyncTERM answers them (a8 and 54, not aa and 55).
// alacritty 0.11's own colours (Tomorrow Night), as it answers them.
inline constexpr std::array<Rgb, 16> alacritty_palette = {{{29, 31, 33},
                                                           {204, 102, 102},
                                                           {181, 189, 104},
                                                           {240, 198, 116},
                                                           {129, 162, 190},
                                                           {178, 148, 187},
                                                           {138, 190, 183},
                                                           {197, 200, 198},
                                                           {102, 102, 102},
                                                           {213, 78, 83},
                                                           {185, 202, 74},
                                                           {231, 197, 71},
                                                           {122, 166, 218},
                                                           {195, 151, 216},
                                                           {112, 192, 177},
                                                           {234, 234, 234}}};

// xterm.js 6's default theme.
inline constexpr std::array<Rgb, 16> xterm_js_palette = {{{46, 52, 54},
                                                          {204, 0, 0},
                                                          {78, 154, 6},
                                                          {196, 160, 0},
                                                          {52, 101, 164},
                                                          {117, 80, 123},
                                                          {6, 152, 154},
                                                          {211, 215, 207},
                                                          {85, 87, 83},
                                                          {239, 41, 41},
                                                          {138, 226, 52},
                                                          {252, 233, 79},
                                                          {114, 159, 207},
                                                          {173, 127, 168},
                                                          {52, 226, 226},
                                                          {238, 238, 236}}};

inline constexpr std::array<Rgb, 16> vga_palette = {{{0, 0, 0},
                                                     {168, 0, 0},
                                                     {0, 168, 0},
                                                     {168, 84, 0},
                                                     {0, 0, 168},
                                                     {168, 0, 168},
                                                     {0, 168, 168},
                                                     {168, 168, 168},
                                                     {84, 84, 84},
                                                     {255, 84, 84},
                                                     {84, 255, 84},
                                                     {255, 255, 84},
                                                     {84, 84, 255},
                                                     {255, 84, 255},
                                                     {84, 255, 255},
                                                     {255, 255, 255}}};

inline constexpr std::array<Rgb, 16> putty_palette = {{{0, 0, 0},
                                                       {187, 0, 0},
                                                       {0, 187, 0},
                                                       {187, 187, 0},
                                                       {0, 0, 187},
                                                       {187, 0, 187},
                                                       {0, 187, 187},
                                                       {187, 187, 187},
                                                       {85, 85, 85},
                                                       {255, 85, 85},
                                                       {85, 255, 85},
                                                       {255, 255, 85},
                                                       {85, 85, 255},
                                                       {255, 85, 255},
                                                       {85, 255, 255},
                                                       {255, 255, 255}}};

// What Konsole 22.12 answers for its entries, whatever its colour scheme shows.
inline constexpr std::array<Rgb, 16> konsole_palette = {{{0, 0, 0},
                                                         {178, 24, 24},
                                                         {24, 178, 24},
                                                         {178, 104, 24},
                                                         {24, 24, 178},
                                                         {178, 24, 178},
                                                         {24, 178, 178},
                                                         {178, 178, 178},
                                                         {104, 104, 104},
                                                         {255, 84, 84},
                                                         {84, 255, 84},
                                                         {255, 255, 84},
                                                         {84, 84, 255},
                                                         {255, 84, 255},
                                                         {84, 255, 255},
                                                         {255, 255, 255}}};

// xterm 379: takes everything, answers everything in the question's own ending, and its DA
// answer has 12 parameters. Black on white, as it starts without resources.
inline constexpr TerminalKind xterm = {
    .name = "xterm",
    .takes_palette = true,
    .takes_palette_reset = true,
    .answers_palette = true,
    .takes_default_colours = true,
    .answers_default_colours = true,
    .answers_cursor_shape = true,
    .device_attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
    .palette = xterm_palette,
    .foreground = {0, 0, 0},
    .background = {255, 255, 255},
};

// Konsole 22.12: answers the palette questions (ended by BEL) and the default colour questions
// (ended by ST), shows none of the sets, and has no DECRQSS.
inline constexpr TerminalKind konsole = {
    .name = "Konsole",
    .answers_palette = true,
    .answers_default_colours = true,
    .answer_end = "\a",
    .default_colour_answer_end = "\x1b\\",
    .device_attributes = "\x1b[?62;1;4c",
    .palette = konsole_palette,
    .foreground = {252, 252, 252},
    .background = {35, 38, 39},
};

// PuTTY 0.78: ignores OSC 4 sets but takes the Linux console's, and answers the palette
// questions, always ended by BEL; it answers no default colour question, and prints a DECRQSS
// ($q q) at the cursor (pterm 0.78, 2027-01).
inline constexpr TerminalKind putty = {
    .name = "PuTTY",
    .takes_linux_palette = true,
    .answers_palette = true,
    .answer_end = "\a",
    .device_attributes = "\x1b[?6c",
    .prints_device_control = true,
    .palette = putty_palette,
    .foreground = {187, 187, 187},
    .background = {0, 0, 0},
};

// SyncTERM before CTerm 1.326: takes sets and OSC 104 (back to its VGA colours), answers no
// colour question, and only ST ends a string.
inline constexpr TerminalKind cterm_old = {
    .name = "CTerm 1.316",
    .takes_palette = true,
    .takes_palette_reset = true,
    .bel_ends_strings = false,
    .device_attributes = "\x1b[=67;84;101;114;109;1;316c",
    .palette = vga_palette,
    .foreground = {168, 168, 168},
    .background = {0, 0, 0},
};

// SyncTERM from CTerm 1.326: answers the palette, default colour and cursor shape questions
// too, ended by ST, two hex digits a channel (as SyncTERM 1.10a, CTerm 1.332, answered here).
inline constexpr TerminalKind cterm_1326 = {
    .name = "CTerm 1.326",
    .takes_palette = true,
    .takes_palette_reset = true,
    .answers_palette = true,
    .answers_default_colours = true,
    .answers_cursor_shape = true,
    .bel_ends_strings = false,
    .answer_end = "\x1b\\",
    .answer_digits = 2,
    .device_attributes = "\x1b[=67;84;101;114;109;1;326c",
    .palette = vga_palette,
    .foreground = {168, 168, 168},
    .background = {0, 0, 0},
};

// urxvt 9.30: takes sets and answers, but its answers end in a lone ESC, and OSC 104 restores
// nothing. It takes ESC ] P for a sequence of its own and prints the digits after it.
inline constexpr TerminalKind urxvt = {
    .name = "urxvt",
    .takes_palette = true,
    .answers_palette = true,
    .takes_default_colours = true,
    .answers_default_colours = true,
    .answer_end = "\x1b",
    .device_attributes = "\x1b[?1;2c",
    .prints_linux_palette = true,
    .palette = xterm_palette,
    .foreground = {0, 0, 0},
    .background = {255, 255, 255},
};

// alacritty 0.11 (Debian 12): takes and answers everything xterm does, ended as asked, but its
// parser keeps 16 fields of an OSC: an OSC 4 of more than 7 pairs is ignored whole.
inline constexpr TerminalKind alacritty = {
    .name = "alacritty",
    .takes_palette = true,
    .palette_pairs_max = 7,
    .takes_palette_reset = true,
    .answers_palette = true,
    .takes_default_colours = true,
    .answers_default_colours = true,
    .device_attributes = "\x1b[?6c",
    .palette = alacritty_palette,
    .foreground = {197, 200, 198},
    .background = {29, 31, 33},
};

// xterm.js 6 (WeTTY's page): takes any number of pairs in one OSC 4 and #rrggbb, answers in ST
// whatever ended the question, and answers DECRQSS.
inline constexpr TerminalKind xterm_js = {
    .name = "xterm.js",
    .takes_palette = true,
    .takes_palette_reset = true,
    .answers_palette = true,
    .takes_default_colours = true,
    .answers_default_colours = true,
    .answers_cursor_shape = true,
    .answer_end = "\x1b\\",
    .device_attributes = "\x1b[?1;2c",
    .palette = xterm_js_palette,
    .foreground = {255, 255, 255},
    .background = {0, 0, 0},
};

// tmux 3.3a, seen from the program inside it: takes the pane's sets, answers without the
// entry's number.
inline constexpr TerminalKind tmux = {
    .name = "tmux",
    .takes_palette = true,
    .takes_palette_reset = true,
    .answers_palette = true,
    .answer_names_entry = false,
    .palette = xterm_palette,
    .foreground = {229, 229, 229},
    .background = {0, 0, 0},
};

inline constexpr std::array<Rgb, 16> kitty_palette = {{{0, 0, 0},
                                                       {204, 4, 4},
                                                       {25, 203, 0},
                                                       {206, 203, 0},
                                                       {13, 115, 204},
                                                       {203, 30, 209},
                                                       {13, 205, 205},
                                                       {221, 221, 221},
                                                       {118, 118, 118},
                                                       {242, 32, 31},
                                                       {35, 253, 0},
                                                       {255, 253, 0},
                                                       {26, 143, 255},
                                                       {253, 40, 255},
                                                       {20, 255, 255},
                                                       {255, 255, 255}}};

// kitty 0.26 (Debian 12): takes and answers everything xterm does and DECRQSS (its DA says a
// VT220), but takes ESC ] P 2 19cb01 ST for a window title (P219cb01), which stays after the end.
inline constexpr TerminalKind kitty = {
    .name = "kitty",
    .takes_palette = true,
    .takes_palette_reset = true,
    .answers_palette = true,
    .takes_default_colours = true,
    .answers_default_colours = true,
    .answers_cursor_shape = true,
    .device_attributes = "\x1b[?62;c",
    .titles_linux_palette = true,
    .palette = kitty_palette,
    .foreground = {221, 221, 221},
    .background = {0, 0, 0},
};

// GNU screen 4.9, seen from the program inside it: answers DA as a VT100, takes no palette set,
// answers no colour question (it passes on the outer terminal's answer to OSC 11 alone, which
// takes nothing over), and prints a DCS string it does not know ($q q for DECRQSS) on the screen.
inline constexpr TerminalKind gnu_screen = {
    .name = "GNU screen",
    .device_attributes = "\x1b[?1;2c",
    .prints_device_control = true,
    .palette = xterm_palette,
    .foreground = {0, 0, 0},
    .background = {255, 255, 255},
};

// GNU screen 4.9 inside xterm 379, as seen (user trials): screen answers DA and the cursor
// position at once, and xterm's answer to OSC 11 comes through it after them (0.1 ms later on
// one machine; a far link's round trip later where xterm is far).
inline constexpr TerminalKind screen_in_xterm = {
    .name = "GNU screen in xterm",
    .answers_default_colours = true,
    .answer_end = "\x1b\\",
    .device_attributes = "\x1b[?1;2c",
    .prints_device_control = true,
    .outside_answers_delay_ms = 0,
    .passes_on_background_alone = true,
    .palette = xterm_palette,
    .foreground = {0, 0, 0},
    .background = {255, 255, 255},
};

// A terminal with xterm's palette that answers nothing at all.
inline constexpr TerminalKind silent = {
    .name = "silent",
    .answers = false,
    .takes_palette = true,
    .takes_palette_reset = true,
    .takes_default_colours = true,
    .palette = xterm_palette,
    .foreground = {0, 0, 0},
    .background = {255, 255, 255},
};

inline constexpr const TerminalKind* all[] = {&xterm,      &konsole,    &putty,     &cterm_old,
                                              &cterm_1326, &urxvt,      &alacritty, &xterm_js,
                                              &kitty,      &gnu_screen, &tmux,      &silent};

// The kind of that name (case as written above), or nullptr.
inline const TerminalKind* named(std::string_view name)
{
    for (const TerminalKind* kind : all) {
        if (kind->name == name) return kind;
    }
    return nullptr;
}

}  // namespace terminal_kinds
