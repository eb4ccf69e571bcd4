// Pacing under any run of queries, answers, holds and time: what it says stays within its bounds.
// Every update held has a deadline or an answer to wait for, a fresh flight always goes, the
// count of queries never passes its room, and the bytes in flight are what was sent and not yet
// answered.
//
// Input layout: a control byte a step. Its low 2 bits say what happens (a query, an answer, time
// alone, an update held back), the rest how far the clock moves first, in steps of 1 ms, or of
// 100 ms when bit 7 is set. A query takes the next two bytes as its update's length.

#include "pc/terminal/pace/pacing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void check_bounds(const Pacing& pacing, std::int64_t now_ns, std::uint64_t sent)
{
    check(pacing.outstanding <= pacing_max_outstanding);
    check(pacing.sent_through <= sent && pacing.delivered <= sent);
    if (pacing.outstanding != 0) check(pacing.delivered <= pacing.sent_through);
    check(pacing.outstanding != 0 || pacing_in_flight(pacing) == 0);
    if (pacing.outstanding == 0 || pacing.mode == PacingMode::off) check(pacing_allows_update(pacing));
    if (pacing_allows_update(pacing)) check(pacing_allows_update(pacing, true));
    if (pacing.outstanding == pacing_max_outstanding && pacing.mode != PacingMode::off)
        check(!pacing_allows_update(pacing, true));
    if (!pacing_allows_update(pacing) && pacing.mode != PacingMode::on) check(pacing_deadline(pacing) >= 0);
    if (!pacing_allows_update(pacing) && pacing.mode == PacingMode::on)
        check(pacing_deadline(pacing) >= 0 && pacing_deadline(pacing) <= now_ns + pacing_stall_ns);
    const std::int64_t wait = pacing_answer_wait_ns(pacing, now_ns);
    check(wait >= 0 && wait <= pacing_answer_wait_limit_ns);
    check(pacing.outstanding != 0 || wait == 0);
    // A frame that fits in some time fits in more.
    if (pacing_frame_fits(pacing, 5000, 100'000'000)) check(pacing_frame_fits(pacing, 5000, 200'000'000));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Pacing pacing;
    pacing_reset(pacing);
    std::int64_t now_ns = 0;
    std::uint64_t sent = 0;
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t control = data[at++];
        const std::int64_t step = (control & 0x80) != 0 ? 100'000'000 : 1'000'000;
        now_ns += ((control >> 2) & 0x1F) * step;
        switch (control & 3) {
            case 0: {
                std::uint64_t length = 0;
                for (int i = 0; i < 2 && at < size; ++i) length = length << 8 | data[at++];
                pacing_update_begins(pacing, now_ns, sent);
                sent += length;
                pacing_query_sent(pacing, now_ns, sent);
                break;
            }
            case 1:
                pacing_answer(pacing, now_ns);
                break;
            case 2:
                pacing_tick(pacing, now_ns);
                break;
            default:
                pacing_held(pacing);
                break;
        }
        check_bounds(pacing, now_ns, sent);
    }
    return 0;
}
