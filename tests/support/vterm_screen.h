#pragma once

// A terminal for tests to write to and read back: libvterm's screen behind a small cell-grid
// API, so that a test can compare what a user would see, cell by cell or as lines of text.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal_kinds.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

struct TerminalColour {
    std::uint8_t red = 0;  // as the terminal shows it (libvterm's own palette for an index)
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    int index = -1;           // the palette index the colour was given as, or -1 for 24-bit
    bool is_default = false;  // the terminal's default colour (nothing set since SGR reset)

    friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};

// The cursor's look as DECSCUSR sets it (libvterm takes DECSCUSR 0, "the user's own", as a
// blinking block, as xterm does by default).
struct CursorShape {
    enum class Form { block, underline, bar };
    Form form = Form::block;
    bool blink = true;
    friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

struct TerminalCell {
    std::string text;  // UTF-8; " " for an empty cell, "" for the right half of a wide glyph
    TerminalColour foreground;
    TerminalColour background;
    bool blink = false;
};

// libvterm as it is: it hands every palette and default colour sequence to its host, which acts
// on none, and answers what libvterm itself answers (DA, DSR, DECRQSS).
inline constexpr TerminalKind libvterm_kind = {
    .name = "libvterm", .answers_cursor_shape = true, .has_colours = false};

class VtermScreen;

// Where the terminal's palette (entries 0-15) or default colours differ from its kind's own, in
// words ("entry 3 is 12,34,56, its own 205,205,0"); empty when a program gave them all back.
std::string colours_not_given_back(const VtermScreen& screen);

class VtermScreen {
public:
    // A terminal of rows x columns in its power-on state; utf8 false makes it an 8-bit terminal
    // (bytes 0x80-0x9F are C1 controls there).
    VtermScreen(int rows, int columns, bool utf8 = true);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    // Bytes as the terminal receives them, in pieces of any size.
    void feed(std::string_view bytes);
    // The window made larger or smaller, as a user drags it: the cells that still fit stay.
    void resize(int rows, int columns);

    // What the terminal sends back by itself (its answers to queries such as DSR `CSI 5 n`), as
    // libvterm writes them. Without a callback the answers are never sent: a terminal that does
    // not answer.
    void on_answer(std::function<void(std::string_view)> callback);

    // The terminal switches between its 8-bit set and UTF-8 on ESC % G and ESC % @ (ISO 2022's
    // DOCS), as xterm and the Linux console do; libvterm alone ignores them.
    void follow_charset_switch()
    {
        follows_charset_switch_ = true;
    }
    bool decodes_utf8() const
    {
        return utf8_;
    }

    // From now on the terminal plays `kind` (see support/terminal_kinds.h): it takes its own
    // palette and default colours, and treats the palette sequences and questions as that
    // terminal does. A cell in an indexed colour shows the entry as it is when it is read, as a
    // terminal repaints; so does a cell in the default colours.
    void behave_as(const TerminalKind& kind);
    const TerminalKind& kind() const
    {
        return kind_;
    }
    // Answers off, and on again: a terminal whose answers stop coming back.
    void set_answering(bool on)
    {
        answering_ = on;
    }
    // The palette's entries 0-15 and the default colours as the terminal has them now, for a
    // test to see what a program left behind.
    Rgb palette_colour(int index) const;
    Rgb default_foreground() const;
    Rgb default_background() const;
    // Each write that sets palette entries takes the terminal this long to show, as urxvt repaints
    // the whole screen for it (105-175 ms); what it answers meanwhile comes once it is done, in
    // order. 0 (the default): at once.
    void set_palette_repaint(std::chrono::milliseconds time)
    {
        palette_repaint_ = time;
    }
    // Sends the answers held back by a repaint that is over by now (the sessions call it as they
    // pump).
    void send_due_answers();
    // Whether the terminal wraps at the right margin (DECAWM), as it reports it to DECRQM; for a
    // test to see what a program left behind.
    bool autowrap();
    // Palette entries set so far (OSC 4 or ESC ] P; one a colour), for measurements.
    int palette_sets() const
    {
        return palette_sets_;
    }

    int rows() const
    {
        return rows_;
    }
    int columns() const
    {
        return columns_;
    }
    TerminalCell cell(int row, int column) const;  // 0-based
    // Each row's text; a whole-screen comparison shows the screen in one look when it fails.
    std::vector<std::string> lines() const;

    int cursor_row() const;  // 0-based
    int cursor_column() const;
    bool cursor_visible() const
    {
        return cursor_visible_;
    }
    int bells() const
    {
        return bells_;
    }
    // The window's title as the program left it (OSC 0 and 2, or what the kind takes for one).
    const std::string& title() const
    {
        return title_;
    }
    CursorShape cursor_shape() const
    {
        return cursor_shape_;
    }
    // Every shape the terminal was given, in order (a DECSCUSR is one entry).
    const std::vector<CursorShape>& cursor_shapes() const
    {
        return cursor_shapes_;
    }
    // Controls and sequences that libvterm did not act on, written out ("CSI ? 1049 h").
    const std::vector<std::string>& unhandled() const
    {
        return unhandled_;
    }

private:
    friend struct VtermScreenCallbacks;

    // Bytes go to libvterm in pieces cut where an OSC ends, so that an answer knows how its
    // question ended; the Linux console's palette sequence, which has no end of its own, is
    // taken out before libvterm sees it.
    void scan(char byte);
    void pass_to_libvterm();
    // An OSC that libvterm handed over; true when this terminal acts on it.
    bool take_osc(std::string_view text);
    bool take_palette_osc(std::string_view pairs);
    bool take_default_colour_osc(int number, std::string_view values);
    void take_linux_palette(std::string_view digits);
    void keep_own_colours();  // libvterm's power-on colours become the kind's own
    void set_palette_entry(int index, Rgb colour);
    void reset_palette_entry(int index);
    void set_default_colours(Rgb foreground, Rgb background);
    // What libvterm answers, as this terminal would answer it (or not).
    void pass_answer(std::string_view bytes);
    void answer(std::string_view bytes);
    std::string answer_end() const;
    VTermState* state() const;

    enum class Scan {
        ground,
        escape,
        string_start,
        string,
        string_escape,
        linux_palette,
        charset_switch,
        printed_device_control
    };
    Scan scan_ = Scan::ground;
    std::string held_;      // a sequence begun and not yet passed (an OSC, or the Linux console's)
    std::string passing_;   // scanned, for libvterm
    std::string osc_text_;  // the OSC being read, whole (libvterm keeps only its first 64 bytes)
    std::string osc_end_ = "\x1b\\";
    TerminalKind kind_ = libvterm_kind;
    bool follows_charset_switch_ = false;
    bool answering_ = true;
    int palette_sets_ = 0;
    std::string title_;
    std::chrono::milliseconds palette_repaint_{0};
    std::chrono::steady_clock::time_point repainted_at_{};
    bool repaint_counted_ = false;  // this write's sets have their repaint
    struct HeldAnswer {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    std::vector<HeldAnswer> held_answers_;
    std::vector<HeldAnswer> outside_answers_;  // a multiplexer's OSC answers, from the terminal outside it

    VTerm* terminal_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
    bool cursor_visible_ = true;
    CursorShape cursor_shape_;
    std::vector<CursorShape> cursor_shapes_;
    bool utf8_;
    std::string utf8_carry_;  // the start of a UTF-8 character whose other bytes have not come
    int bells_ = 0;
    std::vector<std::string> unhandled_;
    std::function<void(std::string_view)> on_answer_;
    std::string* captured_answers_ = nullptr;  // a question of the test's own: its answer, kept here
};
