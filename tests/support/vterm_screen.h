#pragma once

// A terminal for tests to write to and read back: libvterm's screen behind a small cell-grid
// API, so that a test can compare what a user would see, cell by cell or as lines of text.

#include <cstdint>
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
    // What the terminal said back to the program's questions (device attributes, the cursor's
    // place) since the last call, as it would send it.
    std::string take_replies();
    // Controls and sequences that libvterm did not act on, written out ("CSI ? 1049 h").
    const std::vector<std::string>& unhandled() const
    {
        return unhandled_;
    }

private:
    friend struct VtermScreenCallbacks;

    VTerm* terminal_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
    bool cursor_visible_ = true;
    bool utf8_;
    std::string utf8_carry_;  // the start of a UTF-8 character whose other bytes have not come
    int bells_ = 0;
    std::string replies_;
    std::vector<std::string> unhandled_;
};
