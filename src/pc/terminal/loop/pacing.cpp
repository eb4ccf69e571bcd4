#include "pc/terminal/loop/pacing.h"

namespace {

void drop_oldest(Pacing& pacing)
{
    for (std::uint8_t i = 1; i < pacing.outstanding; ++i) pacing.sent_ns[i - 1] = pacing.sent_ns[i];
    --pacing.outstanding;
}

}  // namespace

void pacing_reset(Pacing& pacing)
{
    pacing = Pacing{};
    pacing.mode = PacingMode::probing;
    pacing.probe_deadline_ns = -1;
}

bool pacing_sends_queries(const Pacing& pacing)
{
    return pacing.mode != PacingMode::off;
}

void pacing_query_sent(Pacing& pacing, std::int64_t now_ns)
{
    if (pacing.probe_deadline_ns < 0) pacing.probe_deadline_ns = now_ns + pacing_probe_timeout_ns;
    if (pacing.outstanding == pacing_max_outstanding) drop_oldest(pacing);  // only when forced
    pacing.sent_ns[pacing.outstanding++] = now_ns;
}

void pacing_answer(Pacing& pacing, std::int64_t now_ns)
{
    pacing.mode = PacingMode::on;
    if (pacing.outstanding == 0) return;  // the answer to a query that was forgotten
    pacing.round_trip_ns = now_ns - pacing.sent_ns[0];
    drop_oldest(pacing);
}

void pacing_tick(Pacing& pacing, std::int64_t now_ns)
{
    if (pacing.mode == PacingMode::probing && pacing.probe_deadline_ns >= 0 &&
        now_ns >= pacing.probe_deadline_ns) {
        pacing.mode = PacingMode::off;
    }
    if (pacing.mode == PacingMode::on && pacing.outstanding != 0 &&
        now_ns - pacing.sent_ns[0] >= pacing_stall_ns) {
        pacing.outstanding = 0;
    }
}

std::uint8_t pacing_outstanding_limit(const Pacing& pacing)
{
    return pacing.round_trip_ns > pacing_pipelined_round_trip_ns ? 1 : pacing_max_outstanding;
}

bool pacing_allows_update(const Pacing& pacing)
{
    return pacing.mode == PacingMode::off || pacing.outstanding < pacing_outstanding_limit(pacing);
}

std::int64_t pacing_deadline(const Pacing& pacing)
{
    if (pacing_allows_update(pacing)) return -1;
    if (pacing.mode == PacingMode::probing) return pacing.probe_deadline_ns;
    return pacing.sent_ns[0] + pacing_stall_ns;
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
        const std::int64_t due =
            pacing.sent_ns[pacing.outstanding - 1] + pacing.round_trip_ns * 3 / 2 + margin;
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
}
