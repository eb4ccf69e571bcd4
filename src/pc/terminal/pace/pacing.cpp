#include "pc/terminal/pace/pacing.h"

namespace {

constexpr double ns_per_second = 1e9;

PacingQuery& query_at(Pacing& pacing, std::uint8_t age)
{
    return pacing.queries[(pacing.oldest + age) % pacing_max_outstanding];
}

const PacingQuery& oldest_query(const Pacing& pacing)
{
    return pacing.queries[pacing.oldest];
}

const PacingQuery& newest_query(const Pacing& pacing)
{
    return pacing.queries[(pacing.oldest + pacing.outstanding - 1) % pacing_max_outstanding];
}

void drop_oldest(Pacing& pacing)
{
    pacing.oldest = static_cast<std::uint8_t>((pacing.oldest + 1) % pacing_max_outstanding);
    --pacing.outstanding;
}

bool measured(const Pacing& pacing)
{
    return pacing.min_round_trip_ns > 0 && pacing_delivery_rate(pacing) > 0;
}

void take_round_trip(Pacing& pacing, std::int64_t round_trip_ns, std::int64_t now_ns)
{
    if (round_trip_ns < 1) round_trip_ns = 1;
    pacing.round_trip_ns = round_trip_ns;
    if (pacing.min_round_trip_ns == 0 || round_trip_ns <= pacing.min_round_trip_ns ||
        now_ns - pacing.min_round_trip_at_ns >= pacing_round_trip_window_ns) {
        pacing.min_round_trip_ns = round_trip_ns;
        pacing.min_round_trip_at_ns = now_ns;
    }
}

// A flight during which the updates came as they were made says only that the link carried
// them: it counts when it shows more than was known (typing alone would otherwise take the
// estimate down to a few bytes a second, and the next fade would start one frame a flight).
void take_rate(Pacing& pacing, const PacingQuery& query, std::int64_t now_ns)
{
    const double taken = static_cast<double>(pacing.delivered - query.delivered_at_send);
    std::int64_t flight_ns = now_ns - query.delivered_since_ns;
    if (flight_ns < 1) flight_ns = 1;
    const std::uint64_t sample =
        static_cast<std::uint64_t>(taken * ns_per_second / static_cast<double>(flight_ns));
    if (sample == 0) return;
    if (!query.link_limited && sample <= pacing_delivery_rate(pacing)) return;
    pacing.rate_samples[pacing.rate_next] = sample;
    pacing.rate_next = static_cast<std::uint8_t>((pacing.rate_next + 1) % pacing_rate_samples);
}

}  // namespace

void pacing_reset(Pacing& pacing)
{
    pacing = Pacing{};
    pacing.mode = PacingMode::probing;
    pacing.probe_deadline_ns = -1;
}

void pacing_update_begins(Pacing& pacing, std::int64_t now_ns, std::uint64_t bytes_before)
{
    if (pacing.outstanding != 0 || bytes_before < pacing.sent_through) return;
    pacing.delivered = bytes_before;
    pacing.delivered_ns = now_ns;
}

bool pacing_sends_queries(const Pacing& pacing)
{
    return pacing.mode != PacingMode::off;
}

void pacing_query_sent(Pacing& pacing, std::int64_t now_ns, std::uint64_t bytes_through)
{
    if (pacing.probe_deadline_ns < 0) pacing.probe_deadline_ns = now_ns + pacing_probe_timeout_ns;
    if (pacing.outstanding == pacing_max_outstanding) drop_oldest(pacing);  // only when forced
    if (pacing.outstanding == 0) pacing.delivered_ns = now_ns;              // a flight from idle
    PacingQuery& query = query_at(pacing, pacing.outstanding++);
    query = PacingQuery{now_ns, bytes_through, pacing.delivered, pacing.delivered_ns, pacing.held};
    pacing.sent_through = bytes_through;
    pacing.held = false;
}

void pacing_answer(Pacing& pacing, std::int64_t now_ns)
{
    pacing.mode = PacingMode::on;
    if (pacing.outstanding == 0) return;  // the answer to a query that was forgotten
    const PacingQuery query = oldest_query(pacing);
    drop_oldest(pacing);
    pacing.delivered = query.bytes_through;
    pacing.delivered_ns = now_ns;
    take_round_trip(pacing, now_ns - query.sent_ns, now_ns);
    take_rate(pacing, query, now_ns);
}

void pacing_tick(Pacing& pacing, std::int64_t now_ns)
{
    if (pacing.mode == PacingMode::probing && pacing.probe_deadline_ns >= 0 &&
        now_ns >= pacing.probe_deadline_ns) {
        pacing.mode = PacingMode::off;
    }
    if (pacing.mode == PacingMode::on && pacing.outstanding != 0 &&
        now_ns - oldest_query(pacing).sent_ns >= pacing_stall_ns) {
        pacing_forget(pacing);
    }
}

std::uint64_t pacing_delivery_rate(const Pacing& pacing)
{
    std::uint64_t highest = 0;
    for (const std::uint64_t sample : pacing.rate_samples) {
        if (sample > highest) highest = sample;
    }
    return highest;
}

std::uint64_t pacing_link_holds(const Pacing& pacing)
{
    return static_cast<std::uint64_t>(static_cast<double>(pacing_delivery_rate(pacing)) *
                                      static_cast<double>(pacing.min_round_trip_ns) / ns_per_second);
}

std::uint64_t pacing_in_flight(const Pacing& pacing)
{
    return pacing.outstanding == 0 ? 0 : pacing.sent_through - pacing.delivered;
}

bool pacing_allows_update(const Pacing& pacing, bool new_screen)
{
    if (pacing.mode == PacingMode::off || pacing.outstanding == 0) return true;
    if (pacing.outstanding >= pacing_max_outstanding) return false;
    if (new_screen) return true;
    if (!measured(pacing)) return pacing.outstanding < pacing_unmeasured_outstanding;
    return pacing_in_flight(pacing) * 100 < pacing_link_holds(pacing) * pacing_gain_percent;
}

void pacing_held(Pacing& pacing)
{
    pacing.held = true;
}

bool pacing_frame_fits(const Pacing& pacing, std::uint64_t frame_bytes, std::int64_t time_left_ns)
{
    if (pacing.mode != PacingMode::on || !measured(pacing)) return true;
    // Everything in flight is taken to be ahead of the frame: the smallest round trip of a link
    // seen only in large updates holds their own sending time, so what the link holds is not
    // known well enough to count some of it as already there.
    const double sending_ns = static_cast<double>(pacing_in_flight(pacing) + frame_bytes) * ns_per_second /
                              static_cast<double>(pacing_delivery_rate(pacing));
    return sending_ns <= static_cast<double>(time_left_ns);
}

std::int64_t pacing_deadline(const Pacing& pacing)
{
    if (pacing_allows_update(pacing)) return -1;
    if (pacing.mode == PacingMode::probing) return pacing.probe_deadline_ns;
    return oldest_query(pacing).sent_ns + pacing_stall_ns;
}

std::int64_t pacing_answer_wait_ns(const Pacing& pacing, std::int64_t now_ns)
{
    // A terminal that has not answered yet may only be slow (one that was not read for a
    // while): its answers get the longest wait.
    if (pacing.outstanding == 0) return 0;
    std::int64_t wait = pacing_answer_wait_limit_ns;
    if (pacing.mode == PacingMode::on) {
        // The newest query's answer is due a round trip after it went out; a little more for
        // the jitter of a real link.
        const std::int64_t margin = 20'000'000;
        const std::int64_t due = newest_query(pacing).sent_ns + pacing.round_trip_ns * 3 / 2 + margin;
        wait = due - now_ns;
        // One that is late already gets about one more round trip.
        if (wait < pacing.round_trip_ns + margin) wait = pacing.round_trip_ns + margin;
    }
    if (wait < 0) return 0;
    return wait < pacing_answer_wait_limit_ns ? wait : pacing_answer_wait_limit_ns;
}

void pacing_forget(Pacing& pacing)
{
    pacing.outstanding = 0;
    pacing.oldest = 0;
    pacing.delivered = pacing.sent_through;
}

PacingMode pacing_mode(const Pacing& pacing)
{
    return pacing.mode;
}

std::uint8_t pacing_outstanding(const Pacing& pacing)
{
    return pacing.outstanding;
}

std::int64_t pacing_round_trip_ns(const Pacing& pacing)
{
    return pacing.round_trip_ns;
}

std::int64_t pacing_min_round_trip_ns(const Pacing& pacing)
{
    return pacing.min_round_trip_ns;
}
