#pragma once

// Pacing by the terminal's answers. A link that buffers (sshd's channel window, TCP, a relay)
// takes every write at once, so a write never blocking says nothing about what the terminal has
// shown. After each update the platform asks for the device status (CSI 5 n); the answer CSI 0 n
// comes after the terminal has taken everything before it. With two answers outstanding no new
// update is made: the emulated display keeps running on the frame clock, a slow link shows fewer
// frames, and the next update carries the whole difference, so the last frame is exact.
//
// The first query goes out with the first screen (it never waits for an answer). A terminal that
// has not answered it a second later is taken not to answer at all: pacing is off and updates go
// out as the line takes them. An answer that comes after all turns pacing on.
//
// The state is pure (times are passed in), so that it is tested on its own.

#include <cstdint>

#include "pc/pc.h"

inline constexpr char pacing_query[] = "\x1b[5n";
inline constexpr std::uint8_t pacing_max_outstanding = 2;
// A round trip longer than two frames means the link's rate, not its delay, holds the updates
// back: an update in flight then delays the next screen by all its bytes, so only one is let be
// in flight at a time. On a fast link the second keeps the frames coming during the round trip.
inline constexpr std::int64_t pacing_pipelined_round_trip_ns = 2'000'000'000 / pc_frames_per_second;
inline constexpr std::int64_t pacing_probe_timeout_ns = 1'000'000'000;
// An answering terminal that has left a query unanswered this long has lost it (a multiplexer
// detached and attached again): it is forgotten, so the screen never freezes.
inline constexpr std::int64_t pacing_stall_ns = 3'000'000'000;
// The longest wait for outstanding answers before the terminal is given back.
inline constexpr std::int64_t pacing_answer_wait_limit_ns = 500'000'000;

enum class PacingMode : std::uint8_t {
    probing,  // no answer yet: updates wait for answers until the probe times out
    on,       // the terminal answers
    off,      // it did not answer the probe in time
};

struct Pacing {
    PacingMode mode;
    std::uint8_t outstanding;                      // queries sent and not yet answered
    std::int64_t sent_ns[pacing_max_outstanding];  // when each of them went out, oldest first
    std::int64_t probe_deadline_ns;                // -1 until the first query
    std::int64_t round_trip_ns;                    // the last one measured; 0 before any
};

void pacing_reset(Pacing& pacing);

// Whether an update gets a query after it.
bool pacing_sends_queries(const Pacing& pacing);
void pacing_query_sent(Pacing& pacing, std::int64_t now_ns);
// A device status answer came.
void pacing_answer(Pacing& pacing, std::int64_t now_ns);
// Lets time act: the probe times out, a lost query is forgotten.
void pacing_tick(Pacing& pacing, std::int64_t now_ns);

// How many answers may be outstanding before no update is made: two, or one on a slow link.
std::uint8_t pacing_outstanding_limit(const Pacing& pacing);
bool pacing_allows_update(const Pacing& pacing);
// When waiting with no update allowed, the time at which pacing_tick will change that; -1 when
// only an answer will.
std::int64_t pacing_deadline(const Pacing& pacing);

// How long to wait, at most, for the outstanding answers before giving the terminal back: about
// one round trip, never more than half a second, nothing when none is outstanding.
std::int64_t pacing_answer_wait_ns(const Pacing& pacing, std::int64_t now_ns);
// The line's input was thrown away: no answer is outstanding any more.
void pacing_forget(Pacing& pacing);
