#pragma once

// Pacing by the link's measured capacity. A link that buffers (sshd's channel window, TCP, a
// relay) takes every write at once, so a write never blocking says nothing about what the
// terminal has shown. After each update the platform asks for the device status (CSI 5 n); the
// answer CSI 0 n comes after the terminal has taken everything before it. So every answer says
// how many bytes have reached the terminal, and when; from the answers come two estimates, as a
// TCP sender keeps them for a path:
//   - the smallest round trip seen lately (a query's flight), so that a link that gets slower
//     is followed;
//   - the delivery rate: the bytes that the terminal took during a query's flight, over that
//     flight (from the answer before it, when others were in flight: a query sent late behind a
//     large update would otherwise seem to fly that update in no time); the highest of the
//     recent ones. A flight during which nothing was held back says
//     only that the link carried what it was given: it may raise the estimate, never lower it.
// An update may go out when nothing is in flight, or while the bytes in flight stay under the
// gain times rate x smallest round trip (the bytes the link holds), with at most
// pacing_max_outstanding queries out. The emulated display keeps running on the frame clock; a
// link too slow for every frame shows fewer, and the next update carries the whole difference,
// so the last frame is exact. Before the first answer, two queries may be outstanding.
//
// The first query goes out with the first screen (it never waits for an answer). A terminal that
// has not answered it a second later is taken not to answer at all: pacing is off and updates go
// out as the line takes them. An answer that comes after all turns pacing on.
//
// The state is pure (times and byte counts are passed in), so that it is tested on its own.

#include <cstdint>

#include "pc/pc.h"

inline constexpr char pacing_query[] = "\x1b[5n";
// Enough for the frames of a 300 ms round trip at 70 Hz (21), and a link half as slow again.
inline constexpr std::uint8_t pacing_max_outstanding = 32;
// Before any answer: one query out, and the one after it, as the frames keep coming.
inline constexpr std::uint8_t pacing_unmeasured_outstanding = 2;
// The bytes in flight may reach this many times what the link holds (rate x smallest round
// trip), in hundredths. Measured over sshd and a relay (round trips of 150 and 300 ms, no rate
// limit, the cell path's frames of 4-15 KB): 1.5 let 39 and 18 of the fade's 63 levels through,
// 2 let 49 and 28, 3 let 54 and 29, every change of screen within 1.00-1.06 of the link's limit
// at any of them; at 9.6 KB/s the palette path saw 30, 28 and 26 levels, as a larger gain keeps
// more of a slow link queued. As a TCP sender paced by BBR, twice: the link full through the
// estimates' error and a link's jitter, at most one round trip of updates queued.
inline constexpr std::uint32_t pacing_gain_percent = 200;
// The smallest round trip is taken again from the next flight when it is this old.
inline constexpr std::int64_t pacing_round_trip_window_ns = 10'000'000'000;
// The delivery rate is the highest of this many recent flights.
inline constexpr std::uint8_t pacing_rate_samples = 8;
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

// A query on its way: when it went, the output's byte count up to its end, the bytes the
// terminal had taken by then and since when (the answer before it, or the query itself when
// nothing was in flight), and whether an update had been held back for it.
struct PacingQuery {
    std::int64_t sent_ns;
    std::uint64_t bytes_through;
    std::uint64_t delivered_at_send;
    std::int64_t delivered_since_ns;
    bool link_limited;
};

struct Pacing {
    PacingMode mode;
    std::uint8_t outstanding;  // queries sent and not yet answered
    std::uint8_t oldest;       // where the oldest of them is in `queries`
    PacingQuery queries[pacing_max_outstanding];
    std::int64_t probe_deadline_ns;  // -1 until the first query
    std::int64_t round_trip_ns;      // the last one measured; 0 before any
    std::uint64_t sent_through;      // the output's byte count at the newest query's end
    std::uint64_t delivered;         // what the terminal has taken: the answered query's count
    std::int64_t delivered_ns;       // when that was known (the last answer)
    bool held;                       // an update was held back since the last query
    // The estimates: the smallest round trip and when it was seen; the delivery rate's samples
    // (bytes a second, newest at rate_next - 1); 0 before any.
    std::int64_t min_round_trip_ns;
    std::int64_t min_round_trip_at_ns;
    std::uint64_t rate_samples[pacing_rate_samples];
    std::uint8_t rate_next;
};

void pacing_reset(Pacing& pacing);

// Whether an update gets a query after it.
bool pacing_sends_queries(const Pacing& pacing);
// An update with a query after it begins at the output's byte count bytes_before. With nothing
// in flight, everything before it is taken as taken (no query is out to say otherwise): a flight
// from idle counts its own update's bytes over its own time, not the start's questions or a beep
// that went long before, nor ones still on their way, which would make the link seem faster.
void pacing_update_begins(Pacing& pacing, std::int64_t now_ns, std::uint64_t bytes_before);
// A query went out at the end of the output's first bytes_through bytes (a count the caller
// keeps over the whole run).
void pacing_query_sent(Pacing& pacing, std::int64_t now_ns, std::uint64_t bytes_through);
// A device status answer came.
void pacing_answer(Pacing& pacing, std::int64_t now_ns);
// Lets time act: the probe times out, a lost query is forgotten.
void pacing_tick(Pacing& pacing, std::int64_t now_ns);

// The estimates: the highest recent delivery rate in bytes a second, the smallest recent round
// trip, what the link holds (their product), and the bytes in flight now. 0 before any answer.
std::uint64_t pacing_delivery_rate(const Pacing& pacing);
std::uint64_t pacing_link_holds(const Pacing& pacing);
std::uint64_t pacing_in_flight(const Pacing& pacing);

// Whether an update may be made now. A new screen (a change of mode) goes whenever a query can:
// nothing made before it is worth waiting for, and the link takes it in turn after them.
bool pacing_allows_update(const Pacing& pacing, bool new_screen = false);
// An update was held back by pacing: the next flight tells the link's own rate.
void pacing_held(Pacing& pacing);
// Whether a frame of frame_bytes, behind every byte in flight, reaches the terminal within
// time_left_ns at the delivery rate. Without an estimate, every frame does.
bool pacing_frame_fits(const Pacing& pacing, std::uint64_t frame_bytes, std::int64_t time_left_ns);
// When waiting with no update allowed, the time at which pacing_tick will change that; -1 when
// only an answer will.
std::int64_t pacing_deadline(const Pacing& pacing);

// How long to wait, at most, for the outstanding answers before giving the terminal back: about
// one round trip, never more than half a second, nothing when none is outstanding.
std::int64_t pacing_answer_wait_ns(const Pacing& pacing, std::int64_t now_ns);
// The line's input was thrown away: no answer is outstanding any more.
void pacing_forget(Pacing& pacing);

// What the loop asks of pacing, without reaching into it: the mode, the queries out, the last
// round trip measured and the smallest recent one (0 before any).
PacingMode pacing_mode(const Pacing& pacing);
std::uint8_t pacing_outstanding(const Pacing& pacing);
std::int64_t pacing_round_trip_ns(const Pacing& pacing);
std::int64_t pacing_min_round_trip_ns(const Pacing& pacing);
