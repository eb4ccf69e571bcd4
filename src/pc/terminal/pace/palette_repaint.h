#pragma once

// Whether the terminal shows palette frames fast enough, judged from the status answers of its
// first fade frames on the palette path, several of them: some terminals answer the status query
// as they parse, before they paint (xterm.js), so a frame's own answer says nothing of its
// repaint. The repaint of one frame then shows in the answer of the next, which waits behind it.
//
// Each status query the loop sends is noted in order, and whether it closed a timed palette
// frame (the entries of a screen already shown, set again). A frame's time at the terminal runs
// from when it could reach the terminal (sent, plus the link's round trip) or, when the answer
// before it came later, from that answer (the frame was queued behind the update before it until
// then), and its own bytes' time on the link after that: on a slow link the answers come a
// frame's sending time apart however fast the terminal paints. After palette_repaint_frames frames the
// terminal is slow when most of them took longer than palette_repaint_limit_ns.
//
// The state is pure: times are handed in.

#include <cstddef>
#include <cstdint>

// A frame that takes the terminal longer than two frames of the 70 Hz clock repaints too slowly.
inline constexpr std::int64_t palette_repaint_limit_ns = 2'000'000'000 / 70;
// Four frames: the first may be answered before its paint, the next three wait behind the paints
// before them; and a terminal that takes 140 ms a frame answers four within the intro's fade.
inline constexpr int palette_repaint_frames = 4;
// Queries noted at most (pacing's most outstanding); beyond it a frame goes untimed.
inline constexpr int palette_repaint_queries = 32;

enum class PaletteRepaintVerdict : std::uint8_t {
    judging,  // fewer frames timed than the judgement takes
    fast,     // most frames took the terminal two frames or less: the palette path stays
    slow,     // most took longer
};

struct PaletteRepaint {
    PaletteRepaintVerdict verdict;
    // The queries out, oldest first from `oldest`: when each went, and whether it closed a timed
    // palette frame.
    std::int64_t sent_ns[palette_repaint_queries];
    std::uint32_t bytes[palette_repaint_queries];  // the update's bytes before each query
    bool timed[palette_repaint_queries];
    std::uint8_t oldest;
    std::uint8_t outstanding;
    std::int64_t last_answer_ns;  // the answer before, when it came; 0 before any
    // The times the timed frames took the terminal, in the order they were answered.
    std::int64_t taken_ns[palette_repaint_frames];
    std::uint8_t frames_timed;
};

void palette_repaint_reset(PaletteRepaint& repaint);
// A status query went out after an update of bytes; palette_frame: it closes a palette frame that
// is to be timed (the loop's choice: a frame of entry sets of the screen already shown).
void palette_repaint_query_sent(PaletteRepaint& repaint, std::int64_t now_ns, bool palette_frame,
                                std::size_t bytes = 0);
// Whether frames are still to be timed (the verdict is not given yet).
bool palette_repaint_judging(const PaletteRepaint& repaint);
// A status answer came; round_trip_ns is the link's own, without a repaint in it, and
// rate_bytes_per_s what the link is known to carry (0: not known, no sending time is taken out).
// Returns the verdict, given once, on the answer that completes the judgement.
PaletteRepaintVerdict palette_repaint_answer(PaletteRepaint& repaint, std::int64_t now_ns,
                                             std::int64_t round_trip_ns, std::uint64_t rate_bytes_per_s = 0);
// The median of the frames' times at the terminal (0 before any is timed).
std::int64_t palette_repaint_median_ns(const PaletteRepaint& repaint);
// No answer is due any more (the input thrown away, a lost query forgotten).
void palette_repaint_forget(PaletteRepaint& repaint);
