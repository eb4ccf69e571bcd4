#pragma once

// A terminal for tests to write to and read back: libvterm's screen behind a small cell-grid
// API, so that a test can compare what a user would see, cell by cell or as lines of text.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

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
    // The window made larger or smaller, as a user drags it: the cells that still fit stay.
    void resize(int rows, int columns);

    // What the terminal sends back by itself (its answers to queries such as DSR `CSI 5 n`), as
    // libvterm writes them. Without a callback the answers are never sent: a terminal that does
    // not answer.
    void on_answer(std::function<void(std::string_view)> callback);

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
    void feed_decoded(std::string_view bytes);

    VTerm* terminal_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
    bool cursor_visible_ = true;
    CursorShape cursor_shape_;
    std::vector<CursorShape> cursor_shapes_;
    bool utf8_;
    bool follows_charset_switch_ = false;
    std::string switch_carry_;  // the start of an ESC % that may be a switch
    std::string utf8_carry_;    // the start of a UTF-8 character whose other bytes have not come
    int bells_ = 0;
    std::vector<std::string> unhandled_;
    std::function<void(std::string_view)> on_answer_;
};
