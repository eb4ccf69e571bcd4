#pragma once

// Whether the terminal's own palette can carry the PC's colours, found out from the terminal
// itself and never from TERM. It is asked at start, in the one write that DA1 fences:
//
// 1. The 16 entries are asked one question each (OSC 4 ; n ; ? ST): the form with all 16 in one
//    question gets no answer, or only entry 0's, from several terminals.
// 2. At the fence (the DA1 answer): a CTerm older than 1.326 (SyncTERM) answers no question but
//    takes sets and OSC 104, so its palette is used as it is and given back with OSC 104. A
//    terminal that answered all 16 is read back: answering proves nothing (Konsole, zutty and
//    PuTTY answer and ignore sets). Any other terminal keeps the cell path.
// 3. The read-back sets entry 1 with OSC 4 to its answered value with blue changed by 1, asks it
//    again, and is fenced by DA1 again. When the new value comes back, OSC 4 is the form used.
//    Only when it did not, entry 2 is read back the same way with the Linux console's ESC ] P
//    (PuTTY takes only that one): it goes to no terminal that takes OSC 4, as kitty takes ESC ] P
//    for a window title and keeps it, and urxvt prints what follows it. When neither form's
//    value comes back the cell path stays.
// 4. Only where OSC 4's value came back, a second read-back asks whether several entries may go
//    in one sequence, in the shortest colour form (#rrggbb): one sequence sets entries 0-6 (seven
//    pairs, as many as alacritty takes), a second all 16, each to its answered value with blue
//    changed (by 1, then by 2), and all 16 are asked again, fenced by DA1. All 16 back from the
//    second: a frame's entries go in one sequence; 0-6 back from either: seven a sequence; else
//    one sequence an entry, as proved by step 3.
//
// The state is pure: answers are handed in, and the writes to send are handed out.

#include <cstddef>
#include <cstdint>

#include "pc/terminal/draw/palette_sequences.h"
#include "pc/terminal/keys/terminal_answer.h"

enum class PaletteStage : std::uint8_t {
    idle,                // nothing asked
    asking,              // the 16 questions are out, the fence not back
    reading_back,        // the OSC 4 read-back is out, its fence not back
    reading_back_linux,  // it failed; the ESC ] P read-back is out, its fence not back
    reading_back_pairs,  // OSC 4 was kept; the read-back of several pairs is out, its fence not back
    usable,              // cells go out in the 16 indexed colours and the entries carry the DAC
    unusable,            // the cell path
};

struct PaletteDetection {
    PaletteStage stage;
    PaletteForm form;
    // Older CTerm: nothing was answered, so the entries go back with OSC 104 (its VGA colours).
    bool give_back_by_reset;
    bool answered[16];
    std::uint16_t colours[16][3];  // the answered values, 16 bits a channel
    // The read-back: the blue (8 bits) each form set its entry to, and whether it came back.
    std::uint8_t read_back_blue[2];
    bool read_back_seen[2];
    // The form whose read-back set its entry and is not decided on (-1 none): given back at an
    // end, even after the answers were given up on, as whether the set was taken is not known.
    std::int8_t read_back_out = -1;
    // The second read-back: the entries whose blue came back as the seven-pair sequence set it,
    // and as the sixteen-pair one did (bit n for entry n); whether it went out at all.
    std::uint16_t pairs_seen[2];
    bool pairs_asked;
    // How many entries one OSC 4 sets (palette_sequences.h): 1, or several in #rrggbb.
    std::uint8_t pairs;
};

inline constexpr std::uint8_t palette_read_back_entry[2] = {1, 2};  // OSC 4's, then ESC ] P's

// The 16 questions, with ST (SyncTERM takes no BEL).
inline constexpr std::size_t palette_questions_max = 16 * 12;
std::size_t palette_questions(char* out);

// The write that fences questions: DA1.
inline constexpr char palette_fence[] = "\x1b[c";

void palette_detection_reset(PaletteDetection& detection);
// The questions went out.
void palette_detection_asked(PaletteDetection& detection);

// What an answer asks of the caller.
enum class PaletteStep : std::uint8_t {
    nothing,
    send_read_back,  // write palette_read_back(), which ends in its own fence
    decided,         // the stage is now usable or unusable
};
PaletteStep palette_detection_take(PaletteDetection& detection, const TerminalAnswer& answer);

// The fence never came back (a terminal that answers nothing): the cell path.
void palette_detection_time_out(PaletteDetection& detection);
// The questions or a read-back are out, and the path is not decided.
bool palette_detection_under_way(const PaletteDetection& detection);

// The stage's read-back write (room for palette_read_back_max bytes).
inline constexpr std::size_t palette_read_back_max = 512;
std::size_t palette_read_back(const PaletteDetection& detection, char* out);

// Every entry back as the terminal answered it (16-bit values where OSC 4 takes them), or OSC 104
// where nothing could be asked; while the first read-back is out, the entry it set, in its form; once
// the second went out, all 16 (also when it never came back). Room for palette_give_back_max
// bytes.
inline constexpr std::size_t palette_give_back_max = 16 * 40;
std::size_t palette_give_back(const PaletteDetection& detection, char* out);
