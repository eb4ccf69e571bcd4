#pragma once

// The presenter: brings the terminal up to date with the emulated display.
//
// It reads the emulated state (pc_cell_memory, pc_display, pc_dac) and compares it with a record
// of what the terminal is known to show, and writes one update: only the cells that differ, with
// the shortest cursor moves and only the SGR attributes that change, bracketed by synchronized
// output with the cursor hidden, ending with the cursor at the emulated cursor's place. It makes
// no system call and allocates nothing; the terminal platform writes the update in one call.
//
// What part of the display the terminal shows:
// - A terminal at least as large as the display shows it at its top-left corner; the rest of the
//   terminal is black, as the monitor's border around the picture: a full redraw erases the whole
//   terminal with a black background (terminals erase in the current background colour, so a
//   terminal whose default background is white shows no white), and the border is never written
//   otherwise. No update's size grows with the terminal's: only the window's cells are sent, and
//   the notice's row is erased in its grey rather than filled.
// - A smaller terminal gives its last row to a notice that says which size shows the whole
//   screen; the notice is the presenter's own and never part of the display. The rows above it
//   show a window of the display that holds the cursor. The window keeps its place while the
//   cursor stays inside it; when the cursor leaves it, the window moves just far enough (per axis)
//   to take the cursor in again, as a text editor scrolls. A full redraw starts the window at the
//   top-left again.
// - Until the cursor has left the home place where the mode change put it, nothing is typed at
//   it (the intro and the upload screen wait for any key there), so it asks for no window: the
//   window is then the one that ends at the display's last row, where those screens say what to
//   do.
// - Rows beyond the end of cell memory (a display of more rows than 32 KiB holds) do not exist.
//
// Colours: a text colour goes through pc_attribute_palette to its DAC entry, shown as 24-bit SGR,
// as the nearest of the xterm 256 or as the nearest of the 16 ANSI colours. The 16 text colours
// are resolved once an update, not per cell. The background is always colour 0-7; attribute bit
// 7 blinks (SGR 5). Where the terminal's palette can be set (ColourDepth::palette), text colour
// n is the terminal's entry n, always as an explicit index (SGR 39/49 are the default colours,
// not entries; bold is never asked to brighten), and the update sets only the entries that the
// screen shows and whose DAC colour changed, in as few sequences as the terminal takes: a fade
// frame is entry sets alone, for the colours on screen. An entry that no cell shows keeps what it
// had on the terminal; the update whose cells first show it sets it before those cells (no cell
// shows it yet, so nothing flashes), except on a full redraw: there the entries the new screen
// shows are set black (where not already) before the cells and to their colours after them, so
// that a mode change brings its screen up at once. Entries whose content is not known (before the
// first screen, after a give-back) count as not black.
//
// Glyphs: code page 437 as Unicode in UTF-8, or the raw CP437 byte for a terminal that speaks it.
// No cell byte ever goes out as a control: in the raw form the bytes that some terminal acts on
// (C0, DEL, the 8-bit C1 controls 0x80-0x9F and 0xFF) go out as a space, or for 0x80-0x9F as the
// letter without its accent (Ç as C, ü as u, ¢ as c).
//
// Autowrap: between updates it stays as the terminal has it (on, as every end leaves it), so that
// a link dropped while the program waits leaves the terminal wrapping. An update that writes into
// the terminal's last column turns it off before that write and on again at its end; the
// presenter never writes past a row's end and never relies on the cursor's place after a write
// into the last column.

#include <cstddef>
#include <cstdint>

#include "pc/pc.h"
#include "pc/terminal/draw/palette_sequences.h"
#include "pc/terminal/draw/terminal_colours.h"  // the colours it draws in, for its callers
#include "pc/terminal/draw/terminal_kind.h"

inline constexpr std::size_t presenter_max_cells = pc_cell_memory_bytes / 2;

// Room for the clear and the notice of a full redraw, at any size of terminal.
inline constexpr std::size_t presenter_border_max_bytes = 256;

// Room for the largest update: every cell with a move, a full SGR and a 3-byte glyph, a CUP for
// every row, the clear and the notice, and the bracket. A smaller buffer also works: an update that does not
// fit stops at a cell boundary, stays well formed, and the cells it left out go out with the next update.
inline constexpr std::size_t presenter_update_max_bytes =
    presenter_max_cells * 47 + 256 * 14 + presenter_border_max_bytes + 64;

// A terminal colour as the depth in use writes it: 0xRRGGBB, an xterm index 16-255 or an ANSI
// index 0-15. presenter_colour_unknown stands for the terminal's default colours after an SGR
// reset, and marks a cell whose content is not known.
inline constexpr std::uint32_t presenter_colour_unknown = 0xFFFFFFFFu;

struct ShownCell {
    std::uint32_t foreground;
    std::uint32_t background;
    std::uint8_t glyph;  // the CP437 byte whose picture is drawn (controls already replaced)
    std::uint8_t blink;  // 0 or 1
};

struct TerminalPen {
    std::uint32_t foreground;
    std::uint32_t background;
    std::uint8_t blink;
};

// What the terminal is known to show. Large (one ShownCell a cell): keep it in static storage.
struct TerminalShown {
    bool valid;                  // false: nothing is known, the next update clears the terminal and redraws
    std::uint32_t mode_changes;  // pc_display.mode_changes at the last update
    ColourDepth depth;
    GlyphEncoding encoding;
    std::uint16_t terminal_rows;  // 0 when not known: then taken to be the display's size
    std::uint16_t terminal_columns;
    int window_top;  // the display row and column (0-based) at the terminal's top-left
    int window_left;
    int window_rows;
    int window_columns;
    int cursor_row;  // the terminal's cursor, 1-based; 0 where it is not known
    int cursor_column;
    bool notice;  // the terminal's last row holds the notice of a window too small
    bool notice_drawn;
    bool ending;  // the last update of a run: no notice, the window takes the whole terminal
    // Whether the emulated cursor has left home since mode change number cursor_mode_changes
    // (kept over resizes and redraws: only a mode change brings the cursor home).
    std::uint32_t cursor_mode_changes;
    bool cursor_placed;
    TerminalPen pen;
    // The terminal's palette as the palette depth has set it: how entries are set (and how many
    // a sequence), which are known (bit n for entry n), and their 8-bit colours (0xRRGGBB).
    PaletteForm palette_form;
    std::uint8_t palette_pairs;
    std::uint16_t palette_known;
    std::uint32_t palette[16];
    // The entries that the terminal's cells show (bit n for entry n): a colour of ink on a glyph,
    // any background, the border's and the notice's, the cursor's cell's ink.
    std::uint16_t palette_shown;
    std::uint32_t palette_sets;  // entries set so far, counted
    // A CTerm terminal takes 24-bit white for "no colour": white goes out as 255;255;254.
    bool avoid_pure_white;
    ShownCell cells[presenter_max_cells];  // window_rows rows of window_columns cells
};

// A fresh run on a terminal of this size whose content is unknown: the next update is a full
// redraw, nothing has ended, the cursor has not been placed and the terminal's palette is not known.
void presenter_reset(TerminalShown& shown, std::uint16_t terminal_rows, std::uint16_t terminal_columns);
// The terminal has a new size (or the same, redrawn whole): its content is unknown, and the next
// update is a full redraw. The run goes on: whether it is ending and where the cursor has been
// are kept.
void presenter_resize(TerminalShown& shown, std::uint16_t terminal_rows, std::uint16_t terminal_columns);
// The terminal's content can no longer be trusted (SIGCONT, another program drew on it): the
// next update is a full redraw at the same size.
void presenter_invalidate(TerminalShown& shown);
// How the palette depth sets entries, and how many one sequence may set (palette_sequences.h),
// until the next reset.
void presenter_set_palette_form(TerminalShown& shown, PaletteForm form, int pairs = 1);
// The terminal shows the display's screen in its current mode (not nothing, not the one before a
// mode change), drawn at the depth it was drawn at; how many palette entries were set so far.
bool presenter_shows_current_mode(const TerminalShown& shown);
ColourDepth presenter_shown_depth(const TerminalShown& shown);
std::uint32_t presenter_palette_sets(const TerminalShown& shown);
// The terminal's entries were given back (or changed by another program): the palette depth
// sets them all again before it draws.
void presenter_forget_palette(TerminalShown& shown);
// 24-bit white as 255;255;254, for a CTerm terminal, until the next reset.
void presenter_set_avoid_pure_white(TerminalShown& shown, bool avoid);
// The run is ending: the next update is the last one, and what it leaves on the terminal stays
// there after the program, so it carries no notice (the window grows into the notice's row).
void presenter_end(TerminalShown& shown);

// Writes one update into out (possibly empty: nothing changed) and returns its length. A change
// of mode, depth or encoding, or an unknown terminal, brings a full redraw: SGR reset with a black
// background, erase the whole terminal, every cell drawn. An update in which only the cursor moved is just
// the move.
std::size_t present_display(TerminalShown& shown, ColourDepth depth, GlyphEncoding encoding, char* out,
                            std::size_t capacity);

// About how many bytes one fade frame of what the terminal shows would take at depth on the cell
// path: every cell in a colour that is not black drawn again, with its SGR and moves. For the
// palette path's choice of whether cells would cost a link more time than its frames.
std::size_t presenter_cell_frame_bytes(const TerminalShown& shown, ColourDepth depth);

// The notice of a window smaller than the display (cols x rows): the text the terminal's last
// row shows, without its padding, written into out (room for presenter_notice_max_bytes). In
// the raw CP437 form the sign is an x.
inline constexpr std::size_t presenter_notice_max_bytes = 64;
std::size_t presenter_notice_text(int columns, int rows, GlyphEncoding encoding, char* out);

// The sequences the terminal platform sends around a run.
inline constexpr char presenter_autowrap_off[] = "\x1b[?7l";
inline constexpr char presenter_cursor_show[] = "\x1b[?25h";
inline constexpr char presenter_sgr_reset[] = "\x1b[m";
inline constexpr char presenter_sync_end[] = "\x1b[?2026l";
// Nothing is taken over at the start but what the colour take-over sets (colour_takeover.h: the
// default colours, the PC's cursor shape once the terminal's own is known, the palette).
// Autowrap is left alone: the updates that need it off turn it off themselves.
// Everything an end gives back: SGR reset, autowrap on, cursor visible, synchronized output off.
// The cursor's shape and the colours follow it (colour_takeover.h).
inline constexpr char presenter_restore_terminal[] = "\x1b[m\x1b[?7h\x1b[?25h\x1b[?2026l";
// After the restore at the end of a run: the DOS shell's CR LF before its prompt, so that the
// prompt comes on the line below the program's last output.
inline constexpr char presenter_end_line[] = "\r\n";
