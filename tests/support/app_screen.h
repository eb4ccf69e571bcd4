#pragma once

// What the end-to-end tests look for on the terminal: the four screens by texts of theirs that
// stay put, cells and the cursor in the screen's own 1-based columns and rows.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"

// The text of `length` cells from column x of row y, both 1-based.
inline std::string text_at(const VtermScreen& screen, int x, int y, int length)
{
    std::string text;
    for (int column = x; column < x + length; ++column) text += screen.cell(y - 1, column - 1).text;
    return text;
}

inline TerminalCell cell_at(const VtermScreen& screen, int x, int y)
{
    return screen.cell(y - 1, x - 1);
}

// The cursor on column x of row y and shown: an update has ended there.
inline bool cursor_at(const VtermScreen& screen, int x, int y)
{
    return screen.cursor_visible() && screen.cursor_column() == x - 1 && screen.cursor_row() == y - 1;
}

// The PC's cursor, a blinking underline, in place of the terminal's own block.
inline bool pc_cursor_shape(const VtermScreen& screen)
{
    return screen.cursor_shape() == CursorShape{CursorShape::Form::underline, true};
}

// The cursor's shape given back at the end: the PC's underline was set, and after it the user's
// own shape (DECSCUSR 0, which libvterm reads as a blinking block). The underline comes after
// the start's questions, and libvterm counts the shape that the character set question's
// cursor restore (ESC 8) puts back as one given too.
inline bool cursor_shape_given_back(const VtermScreen& screen)
{
    const std::vector<CursorShape>& shapes = screen.cursor_shapes();
    const CursorShape underline{CursorShape::Form::underline, true};
    const auto set = std::find(shapes.begin(), shapes.end(), underline);
    return set != shapes.end() && set + 1 != shapes.end() && shapes.back() == CursorShape{};
}

// Explicitly black (never the terminal's default background, white in a stock xterm).
inline bool black_cell(const VtermScreen& screen, int x, int y)
{
    const TerminalCell cell = screen.cell(y - 1, x - 1);
    return cell.text == " " && !cell.background.is_default && cell.background.red == 0 &&
           cell.background.green == 0 && cell.background.blue == 0;
}

inline bool intro_shown(const VtermScreen& screen)
{
    return text_at(screen, 21, 19, 39) == "ZyKE Productions Membership Application" &&
           text_at(screen, 24, 25, 33) == "-=≡> Kick·Any·Key·To·Proceed <≡=-";
}

inline bool form_shown(const VtermScreen& screen)
{
    return text_at(screen, 1, 1, 1) == "┌" && text_at(screen, 80, 50, 1) == "┘" &&
           text_at(screen, 29, 4, 6) == "Handle" && text_at(screen, 39, 4, 1) == "[" &&
           text_at(screen, 61, 4, 1) == "]" && text_at(screen, 17, 23, 18) == "Any Other Comments";
}

// The form drawn and waiting for the handle: the cursor on the first box.
inline bool form_waits_on_handle(const VtermScreen& screen)
{
    return form_shown(screen) && cursor_at(screen, 40, 4);
}

inline bool upload_shown(const VtermScreen& screen)
{
    return text_at(screen, 29, 5, 22) == "That Was The Hard Part" &&
           text_at(screen, 33, 24, 15) == "Code ■ KoBaLTiN";
}

inline bool credits_shown(const VtermScreen& screen)
{
    return text_at(screen, 28, 1, 15) == "K o B a L T i N" && text_at(screen, 24, 5, 7) == "Z·y·K·ε";
}

// A field's dots from its first column: the box of `dots` cells on row y, as the form draws it.
inline std::string dots(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += "·";
    return text;
}

inline bool rgb_is(const TerminalColour& colour, int red, int green, int blue)
{
    return colour.index < 0 && colour.red == red && colour.green == green && colour.blue == blue;
}

// Types a field's keys and waits until the form has taken them all: the cursor stands on the
// next question's box. False (and a test failure) when it does not get there.
inline bool answer(PtySession& app, std::string_view keys, int next_x, int next_y)
{
    app.type(keys);
    return app.wait_until(
        [&](const VtermScreen& s) { return cursor_at(s, next_x, next_y); },
        "the cursor on column " + std::to_string(next_x) + ", row " + std::to_string(next_y));
}

// Starts a run and brings it to the form's first question: the intro, a key, the form.
inline bool go_to_form(PtySession& app)
{
    using namespace std::chrono_literals;
    if (!app.wait_until(intro_shown, "the intro", 5s)) return false;
    app.send("x");
    return app.wait_until(form_waits_on_handle, "the form");
}
