#include "pc/terminal/draw/presenter.h"

#include <algorithm>
#include <cstring>

#include "pc/cp437.h"
#include "pc/terminal/draw/sequence_writer.h"
#include "pc/utf8.h"

namespace {

constexpr char sync_begin[] = "\x1b[?2026h";
constexpr char cursor_hide[] = "\x1b[?25l";
constexpr char erase_display[] = "\x1b[2J";
constexpr char erase_line[] = "\x1b[K";
constexpr char autowrap_on[] = "\x1b[?7h";

// Room kept free for the end of an update: autowrap on again, the final cursor move, cursor show
// and sync end.
constexpr std::size_t tail_reserve = 40;

// Re-sending this many unchanged cells can beat a cursor move; more never can (each cell costs at
// least a byte and the longest CHA is 6 bytes, the longest CUP 14).
constexpr int resend_limit = 14;

// In the raw CP437 form, 0x80-0x9F are the C1 controls of every 8-bit terminal (0x9B is CSI), so
// they go out as the ASCII letter they carry an accent on; C0 and DEL go out as a space, and so
// does 0xFF (a no-break space in CP437, but DEL's 8-bit twin where the upper half is a 94-set).
constexpr char c1_lookalikes[33] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPf";

std::uint8_t drawn_glyph(std::uint8_t character, GlyphEncoding encoding)
{
    if (encoding == GlyphEncoding::utf8) return character == 0x00 ? ' ' : character;
    if (character < 0x20 || character == 0x7F || character == 0xFF) return ' ';
    if (encoding == GlyphEncoding::cp437_board) return character;
    if (character >= 0x80 && character < 0xA0) {
        return static_cast<std::uint8_t>(c1_lookalikes[character - 0x80]);
    }
    return character;
}

// A short run of output bytes, built before it is known whether it fits or is the cheaper choice.
struct Bytes {
    char data[1024];
    std::size_t length = 0;

    void put(char c)
    {
        SequenceWriter{data, length}.put(c);
    }
    void put(const char* text)
    {
        SequenceWriter{data, length}.put(text);
    }
    void put_number(unsigned value)
    {
        SequenceWriter{data, length}.put_number(value);
    }
    void put(const Bytes& other)
    {
        SequenceWriter{data, length}.put(other.data, other.length);
    }
};

void put_cup(Bytes& bytes, int row, int column)
{
    bytes.put("\x1b[");
    if (row != 1 || column != 1) bytes.put_number(static_cast<unsigned>(row));
    if (column != 1) {
        bytes.put(';');
        bytes.put_number(static_cast<unsigned>(column));
    }
    bytes.put('H');
}

void put_cha(Bytes& bytes, int column)
{
    bytes.put("\x1b[");
    if (column != 1) bytes.put_number(static_cast<unsigned>(column));
    bytes.put('G');
}

// The shortest move from where the cursor is known to be to (row, column).
void put_move(Bytes& bytes, const TerminalShown& shown, int row, int column)
{
    if (shown.cursor_row == row && shown.cursor_column == column) return;
    if (shown.cursor_row == row) {
        put_cha(bytes, column);
    } else {
        put_cup(bytes, row, column);
    }
}

void put_colour(Bytes& bytes, std::uint32_t colour, bool foreground, ColourDepth depth)
{
    switch (depth) {
        case ColourDepth::truecolour:
            bytes.put(foreground ? "38;2;" : "48;2;");
            bytes.put_number(colour >> 16);
            bytes.put(';');
            bytes.put_number((colour >> 8) & 0xFF);
            bytes.put(';');
            bytes.put_number(colour & 0xFF);
            break;
        case ColourDepth::indexed256:
            bytes.put(foreground ? "38;5;" : "48;5;");
            bytes.put_number(colour);
            break;
        case ColourDepth::ansi16:
        case ColourDepth::palette:
            bytes.put_number((foreground ? 30 : 40) + (colour < 8 ? colour : colour - 8 + 60));
            break;
    }
}

void put_sgr(Bytes& bytes, const TerminalPen& pen, const ShownCell& cell, ColourDepth depth)
{
    const bool blink = pen.blink != cell.blink;
    const bool foreground = pen.foreground != cell.foreground;
    const bool background = pen.background != cell.background;
    if (!blink && !foreground && !background) return;
    bytes.put("\x1b[");
    if (blink) bytes.put(cell.blink != 0 ? "5" : "25");
    if (foreground) {
        if (blink) bytes.put(';');
        put_colour(bytes, cell.foreground, true, depth);
    }
    if (background) {
        if (blink || foreground) bytes.put(';');
        put_colour(bytes, cell.background, false, depth);
    }
    bytes.put('m');
}

void put_glyph(Bytes& bytes, std::uint8_t glyph, GlyphEncoding encoding)
{
    if (encoding == GlyphEncoding::utf8) {
        bytes.length +=
            static_cast<std::size_t>(encode_utf8(cp437_to_unicode[glyph], bytes.data + bytes.length));
    } else {
        bytes.put(static_cast<char>(glyph));
    }
}

// Draws the cells first..last of a row (0-based window columns) from the pen in force.
void put_cells(Bytes& bytes, TerminalPen& pen, const ShownCell* cells, int first, int last, ColourDepth depth,
               GlyphEncoding encoding)
{
    for (int column = first; column <= last; ++column) {
        const ShownCell& cell = cells[column];
        put_sgr(bytes, pen, cell, depth);
        pen = {cell.foreground, cell.background, cell.blink};
        put_glyph(bytes, cell.glyph, encoding);
    }
}

bool same_cell(const ShownCell& a, const ShownCell& b)
{
    return a.foreground == b.foreground && a.background == b.background && a.glyph == b.glyph &&
           a.blink == b.blink;
}

// Moves a window of visible cells along one axis so that it holds position.
int follow(int origin, int position, int visible, int total)
{
    if (visible >= total) return 0;
    if (position < origin) origin = position;
    if (position >= origin + visible) origin = position - visible + 1;
    return std::clamp(origin, 0, total - visible);
}

struct Update {
    TerminalShown& shown;
    ColourDepth depth;
    GlyphEncoding encoding;
    int terminal_columns;
    char* out;
    std::size_t capacity;
    std::size_t length;
    bool full;
    bool started;
    bool autowrap_off;  // turned off for a write into the terminal's last column, on at the end

    bool room_for(std::size_t count) const
    {
        return capacity >= length && capacity - length >= count + tail_reserve;
    }
    void append(const Bytes& bytes)
    {
        std::memcpy(out + length, bytes.data, bytes.length);
        length += bytes.length;
    }
};

// Opens the update on its first output: sync begin, cursor hidden, and for a full redraw the
// clear. False when not even that fits.
//
// The clear is made in black on black: terminals erase in the current background colour, so one erase of
// the whole display leaves every cell beyond the window black (the monitor's border around the
// picture) at a cost that does not grow with the terminal's size. The black is the border's own
// colour at the depth in use: 24-bit black, the xterm cube's black, or ANSI (and the palette
// path's) entry 0 as an explicit index, never SGR 49.
bool begin_update(Update& update)
{
    if (update.started) return true;
    Bytes head;
    head.put(sync_begin);
    head.put(cursor_hide);
    const std::uint32_t black = terminal_colour(0, 0, 0, update.depth);
    if (update.full) {
        head.put("\x1b[0;");
        put_colour(head, black, true, update.depth);
        head.put(';');
        put_colour(head, black, false, update.depth);
        head.put('m');
        head.put(erase_display);
    }
    if (!update.room_for(head.length)) return false;
    update.append(head);
    update.started = true;
    if (update.full) {
        update.shown.pen = {black, black, 0};
        // Some terminals home the cursor on ED 2, others do not.
        update.shown.cursor_row = 0;
        update.shown.cursor_column = 0;
    }
    return true;
}

// Before a glyph goes into the terminal's last column, autowrap goes off for the rest of the update:
// a terminal that wraps at once (as ANSI.SYS did) would otherwise scroll at the last row's last
// cell. Between updates autowrap stays as the terminal has it, so that a link dropped while the
// program waits leaves it on. False when not even that fits.
bool turn_autowrap_off_for(Update& update, int last_column_written)
{
    if (update.autowrap_off || last_column_written < update.terminal_columns) return true;
    if (!update.room_for(sizeof presenter_autowrap_off - 1)) return false;
    std::memcpy(update.out + update.length, presenter_autowrap_off, sizeof presenter_autowrap_off - 1);
    update.length += sizeof presenter_autowrap_off - 1;
    update.autowrap_off = true;
    return true;
}

// Brings one terminal row up to date; false when the output buffer ran out.
bool update_row(Update& update, int row, const ShownCell* want)
{
    TerminalShown& shown = update.shown;
    ShownCell* have =
        shown.cells + static_cast<std::size_t>(row) * static_cast<std::size_t>(shown.window_columns);
    const int terminal_row = row + 1;
    for (int column = 0; column < shown.window_columns; ++column) {
        if (same_cell(want[column], have[column])) continue;
        const int terminal_column = column + 1;

        // Either a cursor move to this cell, or a cheaper way there: re-sending the unchanged
        // cells before it (from the cursor, or from the row's start after a short CUP or CHA).
        Bytes best;
        TerminalPen best_pen = shown.pen;
        put_move(best, shown, terminal_row, terminal_column);
        const bool moved = best.length > 0;
        put_cells(best, best_pen, want, column, column, update.depth, update.encoding);
        if (moved) {
            int first;
            Bytes resend;
            if (shown.cursor_row == terminal_row && shown.cursor_column != 0 &&
                shown.cursor_column < terminal_column) {
                first = shown.cursor_column - 1;
            } else {
                first = 0;
                put_move(resend, shown, terminal_row, 1);
            }
            if (column - first <= resend_limit) {
                TerminalPen pen = shown.pen;
                put_cells(resend, pen, want, first, column, update.depth, update.encoding);
                if (resend.length < best.length) {
                    best = resend;
                    best_pen = pen;
                }
            }
        }

        if (!begin_update(update) || !turn_autowrap_off_for(update, terminal_column) ||
            !update.room_for(best.length)) {
            return false;
        }
        update.append(best);
        shown.pen = best_pen;
        // Every cell before this one in the row already matched or was just sent.
        std::copy(want, want + column + 1, have);
        shown.cursor_row = terminal_row;
        shown.cursor_column = terminal_column < update.terminal_columns ? terminal_column + 1 : 0;
    }
    return true;
}

// The notice on the terminal's last row: black on light grey, the whole row, the text centred
// and cut to the row when the terminal is narrower still. The row is erased in the grey, so that
// its bytes do not grow with the terminal's width; written whole or not at all.
bool draw_notice(Update& update, int row)
{
    char text[presenter_notice_max_bytes];
    const std::size_t length =
        presenter_notice_text(pc_display.columns, pc_display.rows, update.encoding, text);
    Bytes line;
    int characters = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const bool continuation = (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
        if (!continuation && characters++ == update.terminal_columns) {
            --characters;
            break;
        }
        line.put(text[at]);
    }
    TerminalShown& shown = update.shown;
    const ShownCell cell{terminal_colour(0, 0, 0, update.depth), terminal_colour(170, 170, 170, update.depth),
                         ' ', 0};
    Bytes bytes;
    put_cup(bytes, row, 1);
    put_sgr(bytes, shown.pen, cell, update.depth);
    bytes.put(erase_line);
    const int leading_blanks = (update.terminal_columns - characters) / 2;
    if (leading_blanks > 0) put_cha(bytes, leading_blanks + 1);
    bytes.put(line);
    if (!turn_autowrap_off_for(update, leading_blanks + characters) || !update.room_for(bytes.length)) {
        return false;
    }
    update.append(bytes);
    shown.pen = {cell.foreground, cell.background, 0};
    shown.cursor_row = 0;  // where the notice ends is not tracked: the next output moves first
    return true;
}

// What surrounds the window beyond the clear of a full redraw: the notice, drawn after each full
// redraw (and taken up again by the next update where a buffer too small cut it short); false
// until it is out.
bool draw_surround(Update& update, bool notice)
{
    TerminalShown& shown = update.shown;
    if (!notice || shown.notice_drawn) return true;
    if (!begin_update(update) || !draw_notice(update, shown.terminal_rows)) return false;
    shown.notice_drawn = true;
    return true;
}

// The DAC colour of each text colour, 8 bits a channel, as 0xRRGGBB.
std::uint32_t text_colour_rgb(int colour)
{
    const std::uint8_t* entry = pc_dac[pc_attribute_palette[colour]];
    return static_cast<std::uint32_t>(dac_component_to_8bit(entry[0])) << 16 |
           static_cast<std::uint32_t>(dac_component_to_8bit(entry[1])) << 8 | dac_component_to_8bit(entry[2]);
}

// Sets the entries of which that the terminal does not hold as want, in as few sequences as it
// takes; false when the buffer ran out (they go with the next update).
bool set_palette(Update& update, std::uint16_t which, const std::uint32_t* want)
{
    TerminalShown& shown = update.shown;
    std::uint16_t changed = 0;
    for (int index = 0; index < 16; ++index) {
        const auto bit = static_cast<std::uint16_t>(1u << index);
        if ((which & bit) == 0) continue;
        if ((shown.palette_known & bit) != 0 && shown.palette[index] == want[index]) continue;
        changed |= bit;
    }
    if (changed == 0) return true;
    char sets[palette_sets_max];
    const std::size_t length = palette_sets(shown.palette_form, shown.palette_pairs, changed, want, sets);
    if (!begin_update(update) || !update.room_for(length)) return false;
    std::memcpy(update.out + update.length, sets, length);
    update.length += length;
    for (int index = 0; index < 16; ++index) {
        if ((changed & (1u << index)) == 0) continue;
        shown.palette[index] = want[index];
        ++shown.palette_sets;
    }
    shown.palette_known |= changed;
    return true;
}

std::uint16_t entry_bit(std::uint32_t entry)
{
    return static_cast<std::uint16_t>(1u << (entry & 0x0F));
}

// The entries that the window's cells of cell memory show: a background always, a foreground
// where the glyph has ink, and the cursor's cell's foreground (many terminals draw the cursor in
// it).
std::uint16_t entries_in_window(const TerminalShown& shown, int columns, int cursor_row, int cursor_column)
{
    std::uint16_t entries = 0;
    for (int row = 0; row < shown.window_rows; ++row) {
        const std::uint8_t* cell = pc_cell_memory + 2 * (static_cast<std::size_t>(shown.window_top + row) *
                                                             static_cast<std::size_t>(columns) +
                                                         static_cast<std::size_t>(shown.window_left));
        for (int column = 0; column < shown.window_columns; ++column, cell += 2) {
            const std::uint8_t attribute = cell[1];
            entries |= entry_bit((attribute >> 4) & 0x07);
            const std::uint8_t glyph = drawn_glyph(cell[0], shown.encoding);
            if (glyph != ' ' && glyph != 0xFF) entries |= entry_bit(attribute);
        }
    }
    const int row = cursor_row - shown.window_top;
    const int column = cursor_column - shown.window_left;
    if (row >= 0 && row < shown.window_rows && column >= 0 && column < shown.window_columns) {
        const std::size_t at = 2 * (static_cast<std::size_t>(cursor_row) * static_cast<std::size_t>(columns) +
                                    static_cast<std::size_t>(cursor_column));
        entries |= entry_bit(pc_cell_memory[at + 1]);
    }
    return entries;
}

// What the terminal shows on the palette depth once the update is out: the window's entries, the
// border's black beyond the window (the full redraw's erase), the notice's black and grey.
std::uint16_t entries_shown(const TerminalShown& shown, int columns, int terminal_rows, int terminal_columns,
                            int cursor_row, int cursor_column)
{
    std::uint16_t entries = entries_in_window(shown, columns, cursor_row, cursor_column);
    const std::uint32_t black = terminal_colour(0, 0, 0, ColourDepth::palette);
    if (terminal_rows > shown.window_rows || terminal_columns > shown.window_columns)
        entries |= entry_bit(black);
    if (shown.notice) {
        entries |= entry_bit(black);
        entries |= entry_bit(terminal_colour(170, 170, 170, ColourDepth::palette));
    }
    return entries;
}

// Before the cells: on a full redraw the entries the new screen shows go black (presenter.h);
// otherwise the entries that no cell showed until now take their colours at once.
bool prepare_palette(Update& update, std::uint16_t shown_after, const std::uint32_t* want)
{
    if (update.full) {
        static constexpr std::uint32_t black[16] = {};
        return set_palette(update, shown_after, black);
    }
    return set_palette(update, static_cast<std::uint16_t>(shown_after & ~update.shown.palette_shown), want);
}

// The PC's display as this update draws it, on the terminal as it is now.
struct Frame {
    int rows;  // the display's, as far as the presenter keeps cells
    int columns;
    int terminal_rows;
    int terminal_columns;
    bool notice;  // a row says the terminal is too small for the whole display
    int window_rows;
    int window_columns;
    int cursor_row;  // the PC's cursor, from 0
    int cursor_column;
};

Frame frame_of(const TerminalShown& shown)
{
    Frame frame{};
    frame.columns = pc_display.columns;
    frame.rows = frame.columns == 0
                     ? 0
                     : std::min<int>(pc_display.rows, static_cast<int>(presenter_max_cells) / frame.columns);
    frame.terminal_rows = shown.terminal_rows != 0 ? shown.terminal_rows : frame.rows;
    frame.terminal_columns = shown.terminal_columns != 0 ? shown.terminal_columns : frame.columns;
    // A terminal of one row has no room for a notice beside the window.
    frame.notice = !shown.ending && frame.terminal_rows >= 2 &&
                   (frame.terminal_rows < frame.rows || frame.terminal_columns < frame.columns);
    const int screen_rows = frame.terminal_rows - (frame.notice ? 1 : 0);
    frame.window_rows = std::min(frame.rows, screen_rows);
    frame.window_columns = std::min(frame.columns, frame.terminal_columns);
    frame.cursor_row = std::clamp<int>(pc_display.cursor_row, 1, std::max(frame.rows, 1)) - 1;
    frame.cursor_column = std::clamp<int>(pc_display.cursor_column, 1, std::max(frame.columns, 1)) - 1;
    return frame;
}

// Whether the cursor has asked for a window in this mode (it has once it leaves the top-left
// corner); returns whether it had before this update.
bool note_cursor(TerminalShown& shown)
{
    if (shown.cursor_mode_changes != pc_display.mode_changes) {
        shown.cursor_mode_changes = pc_display.mode_changes;
        shown.cursor_placed = false;
    }
    const bool cursor_was_placed = shown.cursor_placed;
    if (pc_display.cursor_row != 1 || pc_display.cursor_column != 1) shown.cursor_placed = true;
    return cursor_was_placed;
}

// A full redraw when what the terminal shows cannot be built on: the first update, a new mode,
// depth, encoding or window. False when not even its start fits.
bool begin_frame(Update& update, const Frame& frame)
{
    TerminalShown& shown = update.shown;
    update.full = !shown.valid || shown.mode_changes != pc_display.mode_changes ||
                  shown.depth != update.depth || shown.encoding != update.encoding ||
                  shown.window_rows != frame.window_rows || shown.window_columns != frame.window_columns ||
                  shown.notice != frame.notice;
    if (update.full) {
        if (!begin_update(update)) return false;
        shown.window_top = 0;
        shown.window_left = 0;
        shown.window_rows = frame.window_rows;
        shown.window_columns = frame.window_columns;
        shown.notice = frame.notice;
        const std::size_t cells =
            static_cast<std::size_t>(frame.window_rows) * static_cast<std::size_t>(frame.window_columns);
        for (std::size_t cell = 0; cell < cells; ++cell) {
            shown.cells[cell] = {presenter_colour_unknown, presenter_colour_unknown, ' ', 0};
        }
        shown.notice_drawn = false;
    }
    shown.valid = true;
    shown.mode_changes = pc_display.mode_changes;
    shown.depth = update.depth;
    shown.encoding = update.encoding;
    return true;
}

// The window follows the cursor once it has asked for one; until then it shows the display's
// bottom rows.
void place_window(TerminalShown& shown, const Frame& frame, bool cursor_was_placed)
{
    if (!shown.cursor_placed) {
        shown.window_top = std::max(frame.rows - frame.window_rows, 0);
        shown.window_left = 0;
        return;
    }
    if (!cursor_was_placed) {
        // The cursor now asks for its window: it is found from the top-left, as after a mode
        // change, not from the bottom where the window waited.
        shown.window_top = 0;
        shown.window_left = 0;
    }
    shown.window_top = follow(shown.window_top, frame.cursor_row, frame.window_rows, frame.rows);
    shown.window_left = follow(shown.window_left, frame.cursor_column, frame.window_columns, frame.columns);
}

// The 16 text colours, each resolved once: during a fade all of them change every frame. On the
// palette path the cells draw in the entries' indices and entries holds the colours they carry.
void resolve_colours(const TerminalShown& shown, ColourDepth depth, std::uint32_t* colours,
                     std::uint32_t* entries)
{
    for (int colour = 0; colour < 16; ++colour) {
        if (depth == ColourDepth::palette) {
            colours[colour] = static_cast<std::uint32_t>(colour);
            entries[colour] = text_colour_rgb(colour);
            continue;
        }
        colours[colour] = terminal_colour(pc_dac[pc_attribute_palette[colour]], depth);
        if (depth == ColourDepth::truecolour && shown.avoid_pure_white && colours[colour] == 0xFFFFFF)
            colours[colour] = 0xFFFFFE;
    }
}

// The window's rows from cell memory; false when the output buffer ran out.
bool draw_window(Update& update, const Frame& frame, const std::uint32_t* colours)
{
    const TerminalShown& shown = update.shown;
    for (int row = 0; row < frame.window_rows; ++row) {
        ShownCell want[256];
        const std::uint8_t* cell = pc_cell_memory + 2 * (static_cast<std::size_t>(shown.window_top + row) *
                                                             static_cast<std::size_t>(frame.columns) +
                                                         static_cast<std::size_t>(shown.window_left));
        for (int column = 0; column < frame.window_columns; ++column, cell += 2) {
            const std::uint8_t attribute = cell[1];
            want[column] = {colours[attribute & 0x0F], colours[(attribute >> 4) & 0x07],
                            drawn_glyph(cell[0], update.encoding), static_cast<std::uint8_t>(attribute >> 7)};
        }
        if (!update_row(update, row, want)) return false;
    }
    return true;
}

// The cursor to its place and the update closed; the update's length, or 0 when even a cursor
// move alone does not fit.
std::size_t finish_update(Update& update, const Frame& frame)
{
    TerminalShown& shown = update.shown;
    // A cursor that asks for no window may be outside it: it waits on the window's corner then.
    const int final_row = frame.window_rows == 0
                              ? 1
                              : std::clamp(frame.cursor_row - shown.window_top, 0, frame.window_rows - 1) + 1;
    const int final_column =
        frame.window_columns == 0
            ? 1
            : std::clamp(frame.cursor_column - shown.window_left, 0, frame.window_columns - 1) + 1;
    Bytes tail;
    if (update.autowrap_off) tail.put(autowrap_on);
    put_move(tail, shown, final_row, final_column);
    if (update.started) {
        tail.put(presenter_cursor_show);
        tail.put(presenter_sync_end);
    } else if (tail.length > update.capacity) {
        return 0;
    }
    update.append(tail);
    shown.cursor_row = final_row;
    shown.cursor_column = final_column;
    return update.length;
}

}  // namespace

std::size_t presenter_notice_text(int columns, int rows, GlyphEncoding encoding, char* out)
{
    Bytes text;
    text.put("Make the window ");
    text.put_number(static_cast<unsigned>(columns));
    text.put(encoding == GlyphEncoding::utf8 ? "\xc3\x97" : "x");  // U+00D7, the multiplication sign
    text.put_number(static_cast<unsigned>(rows));
    text.put(" to see the whole screen");
    std::memcpy(out, text.data, text.length);
    return text.length;
}

void presenter_reset(TerminalShown& shown, std::uint16_t terminal_rows, std::uint16_t terminal_columns)
{
    shown.mode_changes = 0;
    shown.depth = ColourDepth{};
    shown.encoding = GlyphEncoding{};
    shown.notice = shown.notice_drawn = false;
    shown.ending = false;
    shown.cursor_mode_changes = 0;
    shown.cursor_placed = false;
    shown.palette_form = PaletteForm::osc4;
    shown.palette_pairs = 1;
    shown.palette_known = 0;
    shown.palette_shown = 0;
    shown.avoid_pure_white = false;
    presenter_resize(shown, terminal_rows, terminal_columns);
}

void presenter_resize(TerminalShown& shown, std::uint16_t terminal_rows, std::uint16_t terminal_columns)
{
    shown.valid = false;
    shown.terminal_rows = terminal_rows;
    shown.terminal_columns = terminal_columns;
    shown.window_top = 0;
    shown.window_left = 0;
    shown.window_rows = 0;
    shown.window_columns = 0;
    shown.cursor_row = 0;
    shown.cursor_column = 0;
    shown.pen = {presenter_colour_unknown, presenter_colour_unknown, 0};
}

void presenter_invalidate(TerminalShown& shown)
{
    shown.valid = false;
}

void presenter_set_palette_form(TerminalShown& shown, PaletteForm form, int pairs)
{
    shown.palette_form = form;
    shown.palette_pairs = static_cast<std::uint8_t>(std::clamp(pairs, 1, 16));
}

void presenter_forget_palette(TerminalShown& shown)
{
    shown.palette_known = 0;
}

bool presenter_shows_current_mode(const TerminalShown& shown)
{
    return shown.valid && shown.mode_changes == pc_display.mode_changes;
}

ColourDepth presenter_shown_depth(const TerminalShown& shown)
{
    return shown.depth;
}

std::uint32_t presenter_palette_sets(const TerminalShown& shown)
{
    return shown.palette_sets;
}

void presenter_set_avoid_pure_white(TerminalShown& shown, bool avoid)
{
    shown.avoid_pure_white = avoid;
}

void presenter_end(TerminalShown& shown)
{
    shown.ending = true;
}

std::size_t presenter_cell_frame_bytes(const TerminalShown& shown, ColourDepth depth)
{
    // An SGR of both colours at the depth, as its longest: 24-bit ESC [ 38;2;r;g;b;48;2;r;g;b m.
    const std::size_t sgr = depth == ColourDepth::truecolour ? 36 : depth == ColourDepth::indexed256 ? 18 : 9;
    constexpr std::size_t move = 6;  // a CUP or CHA
    const std::uint32_t black = terminal_colour(0, 0, 0, shown.depth);
    std::size_t bytes = 0;
    for (int row = 0; row < shown.window_rows; ++row) {
        const ShownCell* cells =
            shown.cells + static_cast<std::size_t>(row) * static_cast<std::size_t>(shown.window_columns);
        bool in_run = false;
        const ShownCell* previous = nullptr;
        for (int column = 0; column < shown.window_columns; ++column) {
            const ShownCell& cell = cells[column];
            const bool ink = cell.glyph != ' ' && cell.glyph != 0xFF && cell.foreground != black;
            if (!ink && cell.background == black) {
                in_run = false;
                continue;
            }
            if (!in_run) bytes += move;
            in_run = true;
            if (previous == nullptr || previous->foreground != cell.foreground ||
                previous->background != cell.background) {
                bytes += sgr;
            }
            previous = &cell;
            bytes += shown.encoding == GlyphEncoding::utf8 && cp437_to_unicode[cell.glyph] >= 0x80 ? 3 : 1;
        }
    }
    return bytes;
}

std::size_t present_display(TerminalShown& shown, ColourDepth depth, GlyphEncoding encoding, char* out,
                            std::size_t capacity)
{
    const Frame frame = frame_of(shown);
    const bool cursor_was_placed = note_cursor(shown);
    Update update{shown, depth, encoding, frame.terminal_columns, out, capacity, 0, false, false, false};
    if (!begin_frame(update, frame)) return 0;
    place_window(shown, frame, cursor_was_placed);

    std::uint32_t colours[16];
    std::uint32_t entries[16];
    resolve_colours(shown, depth, colours, entries);
    // A full redraw's erase leaves no cell of the old screen.
    if (update.full) shown.palette_shown = 0;
    const std::uint16_t palette_after =
        depth == ColourDepth::palette
            ? entries_shown(shown, frame.columns, frame.terminal_rows, frame.terminal_columns,
                            frame.cursor_row, frame.cursor_column)
            : 0;
    bool complete = depth != ColourDepth::palette || prepare_palette(update, palette_after, entries);
    complete = complete && draw_surround(update, frame.notice) && draw_window(update, frame, colours);
    if (depth == ColourDepth::palette) {
        // The cells drawn show their entries, whether or not the whole update fitted.
        shown.palette_shown |= palette_after;
        if (complete && set_palette(update, palette_after, entries)) shown.palette_shown = palette_after;
    }
    return finish_update(update, frame);
}
