#pragma once

// The terminal loop's state, in parts, and the steps its files share: terminal_loop.cpp (output,
// keys, waits), loop_answers.cpp (what the terminal's answers tell) and give_back.cpp (every end:
// the give-back, a suspend, a fatal signal). Only those include it; everything else goes through
// terminal_loop.h. The records of the rooms below (the presenter's, the key parser's, pacing's,
// the probe's) are kept here and handed to their own functions; no field of theirs is read here.

#include <cstddef>
#include <cstdint>

#include "pc/terminal/draw/presenter.h"
#include "pc/terminal/keys/key_parser.h"
#include "pc/terminal/line/telnet.h"
#include "pc/terminal/loop/run_settings.h"
#include "pc/terminal/pace/pacing.h"
#include "pc/terminal/pace/palette_repaint.h"
#include "pc/terminal/pace/resize_settle.h"
#include "pc/terminal/probe/charset_probe.h"
#include "pc/terminal/probe/colour_takeover.h"
#include "pc/terminal/probe/terminal_probe.h"

// Room beyond the largest update: its query, the beeps and modes sent while it is on its way.
inline constexpr std::size_t terminal_output_reserve = 1024;
inline constexpr std::size_t terminal_output_limit = presenter_update_max_bytes + terminal_output_reserve;

// The loop's state, in one part for each concern, each reset with the run: what goes to the
// terminal, what comes from it, how it is drawn, the frames as pacing lets them go; beside them,
// each in its own record with its own reset, pacing by the link (pacing.h), the palette frames'
// repaint check (palette_repaint.h), what the terminal can do (terminal_probe.h) and the resize
// settle (resize_settle.h).

// What goes to the terminal: the update on its way, and the words every end writes.
struct LoopOutput {
    bool lost;  // the line went away: nothing more is read or written
    // The update on its way, and after the reserve the room that the restore always has.
    // Twice the restore's own length: on a telnet line each of its bytes may be doubled.
    char update[terminal_output_limit +
                2 * (sizeof presenter_restore_terminal + sizeof charset_probe_utf8_switch_back +
                     terminal_restore_extra_max + colour_give_back_max + terminal_end_text_max)];
    std::size_t update_length;
    std::size_t update_sent;
    std::int64_t progress_ns;  // when the line last took a byte, or output began to wait
    std::uint64_t total;       // every byte the update has held over the run, for pacing
    bool held;                 // output added is not sent until the hold ends
    char end_text[terminal_end_text_max];
    std::size_t end_text_length;
    char restore_extra[terminal_restore_extra_max];
    std::size_t restore_extra_length;
};
void loop_output_reset(LoopOutput& output);

// What comes from the terminal: the bytes read, and the keys parsed from them and not yet in the
// PC's buffer (as many as the input can make).
struct LoopInput {
    std::uint8_t bytes[4096];
    std::size_t length;
    std::int64_t last_ns;
    KeyParser parser;
    TelnetFilter telnet;  // what is read from a telnet line (line_speaks_telnet)
    std::uint16_t keys[4096];
    std::size_t key_count;
    std::int64_t last_key_ns;
    const TerminalAnswerTaker* answer_taker;  // a door's, for the answers to its own questions
};
// Nothing read, no key waiting, the parser between keys (terminal_reset_parser then sets how it
// reads typed characters).
void loop_input_reset(LoopInput& input, std::int64_t now_ns);

// How the screen is drawn: the depth and encoding in use, the depth found at start (to which the
// palette path goes back, for the end's last frame or for a terminal too slow to repaint its
// palette), and what the terminal shows.
struct LoopDrawing {
    ColourDepth depth;
    GlyphEncoding encoding;
    ColourDepth start_depth;
    TerminalShown shown;
    TerminalShown shown_before;  // what the terminal showed before a frame made and then not sent
    // The screen as found: the DAC's largest component then, and the fall last shown in the
    // terminal's own colours (found_screen_fade.h).
    int found_peak;
    int found_fall_shown;
};
void loop_drawing_reset(LoopDrawing& drawing, ColourDepth depth, GlyphEncoding encoding, std::uint16_t rows,
                        std::uint16_t columns);

// The frames as pacing lets them go: a fade under way, and for the trace why frames are held.
struct LoopFrames {
    // The brightest component of the text colours' DAC entries at the last look, and when it last
    // fell: a fade under way, whose frames left are that many.
    std::uint8_t dac_level;
    std::int64_t dac_dimmed_ns;
    // Why frames are held, and how many since the last update went out.
    enum class Held : std::uint8_t { no, on_its_way, answers, resizing, late } held;
    std::uint32_t count_held;
    PacingMode traced_pacing_mode;
};
void loop_frames_reset(LoopFrames& frames);

// The questions the loop has out, beside those of the colour take-over: the character set's
// (charset_probe.h) and its switch to UTF-8, and the start's write, whose fence's round trip
// tells what the link carries.
struct LoopQuestions {
    bool charset_asked;         // the character set question is out and its answer has not come
    bool charset_after_switch;  // the question out is the one after the switch to UTF-8
    bool switch_back_owed;      // the switch went out and was not shown to do nothing: ends undo it
    std::size_t take_over_bytes;
};
void loop_questions_reset(LoopQuestions& questions);

struct TerminalLoop {
    LoopOutput output;
    LoopInput input;
    LoopDrawing drawing;
    LoopFrames frames;
    LoopQuestions questions;
    Pacing pacing;
    // The first fade frames on the palette path are timed: a terminal too slow to repaint them
    // gets the cells drawn instead for the rest of the run, where cells cost the link less time
    // than the palette frames take the terminal.
    PaletteRepaint repaint;
    TerminalProbe probe;
    ResizeSettle resize;  // the redraw after resizes in quick succession waits for the size to hold
};

extern TerminalLoop terminal;

// The line went away, or can no longer be used: nothing more is read or written, and the run
// ends as at a hang-up.
void terminal_lose_line();
// Makes an update from the display and starts sending it; with_query adds pacing's question.
// With fade_left_ns 0 or more, a frame that would not reach the terminal within that time at the
// link's rate is not sent: its difference goes with the next update.
void terminal_make_update(bool with_query, std::int64_t fade_left_ns = -1);
// What is not yet sent of the update goes no further than the end of the sequence or character
// under way; an update not yet begun is dropped whole.
void terminal_cut_update();
// Between keys, reading typed bytes in the encoding the screen is drawn in.
void terminal_reset_parser();
// Waits on the line alone (no signal wakes it) until something comes or the deadline passes.
void terminal_wait_on_line(std::int64_t deadline_ns);
// Sends the update while the line takes it, until the deadline.
void terminal_drain_until(std::int64_t deadline_ns);
// The palette's entries written back as the terminal had them, and the cells drawn from then on
// in the depth found at start.
void terminal_leave_palette_path();
// What an answer tells (loop_answers.cpp): pacing, the character set, the colours, a door's.
void terminal_take_answer(const TerminalAnswer& answer);
// Whether an answer to one of the platform's questions is still to come: pacing's, the
// character set's, the colours', a door's.
bool terminal_answers_due();
// Pacing's mode in the trace, as it changes.
void trace_pacing_mode();
// The largest component in the PC's DAC.
int dac_peak();
