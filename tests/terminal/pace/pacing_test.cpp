// Pacing by the link's capacity, measured from the terminal's answers, as a run of events on a
// clock of its own.

#include "pc/terminal/pace/pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t ms = 1'000'000;

// One event at a time (ms after the start); then what pacing says. A query's bytes are the
// output's count up to its end.
struct Event {
    enum What { query, answer, tick, held } what;
    std::int64_t at_ms;
    std::uint64_t bytes = 0;
};

struct PacingCase {
    const char* what;
    std::vector<Event> events;
    PacingMode mode;
    int outstanding;
    bool allows_update;
};

Pacing after(const std::vector<Event>& events)
{
    Pacing pacing;
    pacing_reset(pacing);
    std::uint64_t bytes = 0;
    for (const Event& event : events) {
        const std::int64_t now = event.at_ms * ms;
        switch (event.what) {
            case Event::query:
                // Without a count of its own, each query follows an update of 100 bytes.
                bytes = event.bytes != 0 ? event.bytes : bytes + 100;
                pacing_query_sent(pacing, now, bytes);
                break;
            case Event::answer:
                pacing_answer(pacing, now);
                break;
            case Event::tick:
                pacing_tick(pacing, now);
                break;
            case Event::held:
                pacing_held(pacing);
                break;
        }
    }
    return pacing;
}

const char* name(PacingMode mode)
{
    switch (mode) {
        case PacingMode::probing:
            return "probing";
        case PacingMode::on:
            return "on";
        case PacingMode::off:
            return "off";
    }
    return "?";
}

TEST(PacingTest, QueriesAnswersAndTime)
{
    using E = Event;
    const PacingCase cases[] = {
        {"fresh: the first screen goes out at once", {}, PacingMode::probing, 0, true},
        {"one query out", {{E::query, 0}}, PacingMode::probing, 1, true},
        {"two out before any answer: no new update",
         {{E::query, 0}, {E::query, 14}},
         PacingMode::probing,
         2,
         false},
        {"an answer turns pacing on",
         {{E::query, 0}, {E::query, 14}, {E::answer, 20}},
         PacingMode::on,
         1,
         true},
        {"answers keep up",
         {{E::query, 0}, {E::answer, 5}, {E::query, 14}, {E::answer, 19}},
         PacingMode::on,
         0,
         true},
        {"no answer within a second: off, updates go as before",
         {{E::query, 0}, {E::query, 14}, {E::tick, 1000}},
         PacingMode::off,
         2,
         true},
        {"not yet a second", {{E::query, 0}, {E::query, 14}, {E::tick, 999}}, PacingMode::probing, 2, false},
        {"a late answer still counts, and turns pacing on",
         {{E::query, 0}, {E::query, 14}, {E::tick, 1000}, {E::answer, 1500}},
         PacingMode::on,
         1,
         true},
        {"an answering terminal on a slow link stays on",
         {{E::query, 0}, {E::answer, 10}, {E::query, 20}, {E::query, 40}, {E::query, 60}, {E::tick, 2500}},
         PacingMode::on,
         3,
         false},
        {"a query lost for three seconds is forgotten",
         {{E::query, 0}, {E::answer, 10}, {E::query, 20}, {E::query, 40}, {E::query, 60}, {E::tick, 3020}},
         PacingMode::on,
         0,
         true},
        {"an answer to a forgotten query changes nothing",
         {{E::query, 0}, {E::answer, 10}, {E::query, 20}, {E::tick, 3020}, {E::answer, 3100}},
         PacingMode::on,
         0,
         true},
    };
    for (const PacingCase& row : cases) {
        SCOPED_TRACE(row.what);
        const Pacing pacing = after(row.events);
        EXPECT_STREQ(name(pacing.mode), name(row.mode));
        EXPECT_EQ(pacing.outstanding, row.outstanding);
        EXPECT_EQ(pacing_allows_update(pacing), row.allows_update);
        EXPECT_EQ(pacing_sends_queries(pacing), row.mode != PacingMode::off);
    }
}

// A link written out: a screen of 1,000 bytes and its query at 0 ms, answered at 100 ms (a round
// trip of 100 ms, 10,000 bytes a second: the link holds 1,000 bytes), then frames of 300 bytes
// every 14 ms.
std::vector<Event> screen_then_frames(int frames)
{
    std::vector<Event> events = {{Event::query, 0, 1000}, {Event::answer, 100}};
    for (unsigned i = 1; i <= static_cast<unsigned>(frames); ++i)
        events.push_back({Event::query, 100 + 14 * i, 1000 + 300u * i});
    return events;
}

TEST(PacingTest, UpdatesGoWhileTheBytesInFlightStayUnderWhatTheLinkHolds)
{
    struct FlightCase {
        const char* what;
        std::vector<Event> events;
        std::uint64_t in_flight;
        bool allows_update;
        bool allows_new_screen;
    };
    std::vector<Event> full_then_answer = screen_then_frames(7);
    full_then_answer.push_back({Event::answer, 215});
    std::vector<Event> many(screen_then_frames(0));
    for (unsigned i = 1; i <= pacing_max_outstanding; ++i) many.push_back({Event::query, 100 + i, 1000u + i});
    const FlightCase cases[] = {
        {"the screen answered: nothing in flight", screen_then_frames(0), 0, true, true},
        {"six frames out: 1,800 bytes, under twice 1,000", screen_then_frames(6), 1800, true, true},
        {"seven: 2,100 bytes, held; a new screen still goes", screen_then_frames(7), 2100, false, true},
        {"the first frame's answer frees room", full_then_answer, 1800, true, true},
        {"as many queries out as pacing counts: nothing more, not even a screen", many, 32, false, false},
    };
    for (const FlightCase& row : cases) {
        SCOPED_TRACE(row.what);
        const Pacing pacing = after(row.events);
        EXPECT_EQ(pacing_delivery_rate(pacing), 10'000u);
        EXPECT_EQ(pacing_link_holds(pacing), 1'000u);
        EXPECT_EQ(pacing_in_flight(pacing), row.in_flight);
        EXPECT_EQ(pacing_allows_update(pacing), row.allows_update);
        EXPECT_EQ(pacing_allows_update(pacing, true), row.allows_new_screen);
    }
}

TEST(PacingTest, TheEstimatesFollowTheLink)
{
    // Keys typed one at a time: 20 bytes a flight says the link carried what it was given, no
    // less; the estimate from the screen stands.
    std::vector<Event> typing = screen_then_frames(0);
    for (unsigned i = 0; i < 20; ++i) {
        typing.push_back({Event::query, 1000 + 500 * i, 1020u + 20 * i});
        typing.push_back({Event::answer, 1100 + 500 * i});
    }
    EXPECT_EQ(pacing_delivery_rate(after(typing)), 10'000u);

    // Updates held back for answers: the flights show the link's own rate. One slower flight is
    // outweighed by the recent faster ones; as many as the rate keeps take the estimate down.
    const auto slower_flights = [](int count) {
        std::vector<Event> events = screen_then_frames(0);
        for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
            events.push_back({Event::held, 0});
            events.push_back({Event::query, 200 + 200 * i, 1500u + 500 * i});
            events.push_back({Event::answer, 300 + 200 * i});  // 500 bytes in 100 ms
        }
        return events;
    };
    EXPECT_EQ(pacing_delivery_rate(after(slower_flights(1))), 10'000u);
    EXPECT_EQ(pacing_delivery_rate(after(slower_flights(pacing_rate_samples))), 5'000u);

    // A small query sent 400 ms after a screen of 4,000 bytes and answered just after it: the
    // terminal took those bytes over the screen's flight, not over the small query's own.
    const Pacing behind = after(
        {{Event::query, 0, 4000}, {Event::query, 400, 4010}, {Event::answer, 500}, {Event::answer, 510}});
    EXPECT_EQ(pacing_delivery_rate(behind), 8'000u);
    EXPECT_EQ(behind.min_round_trip_ns, 110 * ms);

    // The start's questions, 1,000 bytes without a query, then an update of 100 bytes and its
    // query at 50 ms, answered at 100 ms: the update's own 100 bytes over its own 50 ms (the
    // questions may have been there long before, or may still be on their way).
    Pacing start;
    pacing_reset(start);
    pacing_update_begins(start, 50 * ms, 1000);
    pacing_query_sent(start, 50 * ms, 1100);
    pacing_answer(start, 100 * ms);
    EXPECT_EQ(pacing_delivery_rate(start), 2'000u);

    // A faster flight raises it at once, held or not.
    std::vector<Event> faster = screen_then_frames(0);
    faster.push_back({Event::query, 200, 5000});
    faster.push_back({Event::answer, 300});
    EXPECT_EQ(pacing_delivery_rate(after(faster)), 40'000u);

    // The smallest round trip: a longer one does not replace it until it is ten seconds old.
    std::vector<Event> slower_path = screen_then_frames(0);
    slower_path.push_back({Event::query, 5000, 1100});
    slower_path.push_back({Event::answer, 5300});
    EXPECT_EQ(after(slower_path).min_round_trip_ns, 100 * ms);
    slower_path.push_back({Event::query, 10'100, 1200});
    slower_path.push_back({Event::answer, 10'400});
    EXPECT_EQ(after(slower_path).min_round_trip_ns, 300 * ms);
}

TEST(PacingTest, AFrameThatWouldComeAfterTheFadeDoesNotFit)
{
    // 10,000 bytes a second, nothing in flight: 5,000 bytes take 500 ms.
    const Pacing idle = after(screen_then_frames(0));
    EXPECT_TRUE(pacing_frame_fits(idle, 5000, 500 * ms));
    EXPECT_FALSE(pacing_frame_fits(idle, 5000, 499 * ms));
    // Five frames out: their 1,500 bytes go first.
    const Pacing busy = after(screen_then_frames(5));
    EXPECT_TRUE(pacing_frame_fits(busy, 3500, 500 * ms));
    EXPECT_FALSE(pacing_frame_fits(busy, 3600, 500 * ms));
    // Before anything is measured, or with pacing off, every frame goes.
    EXPECT_TRUE(pacing_frame_fits(after({{Event::query, 0, 1000}}), 100'000, 0));
    EXPECT_TRUE(pacing_frame_fits(after({{Event::query, 0, 1000}, {Event::tick, 1000}}), 100'000, 0));
}

TEST(PacingTest, TheDeadlineThatLetsAHeldUpdateGo)
{
    Pacing pacing = after({{Event::query, 100}});
    EXPECT_EQ(pacing_deadline(pacing), -1) << "nothing is held";
    pacing = after({{Event::query, 100}, {Event::query, 120}});
    EXPECT_EQ(pacing_deadline(pacing), 1100 * ms) << "the probe's second, from the first query";
    pacing = after(screen_then_frames(7));
    EXPECT_EQ(pacing_deadline(pacing), 3114 * ms) << "the oldest query's stall limit";
}

TEST(PacingTest, TheWaitForOutstandingAnswersBeforeGivingTheTerminalBack)
{
    struct WaitCase {
        const char* what;
        std::vector<Event> events;
        std::int64_t now_ms;
        std::int64_t wait_ms;
    };
    const WaitCase cases[] = {
        {"nothing outstanding", {{Event::query, 0}, {Event::answer, 40}}, 100, 0},
        {"a round trip of 40 ms: until 1.5 of it (and 20 ms) after the newest query",
         {{Event::query, 0}, {Event::answer, 40}, {Event::query, 100}},
         110,
         70},
        {"an answer overdue already: one more round trip",
         {{Event::query, 0}, {Event::answer, 40}, {Event::query, 100}},
         400,
         60},
        {"a long round trip: half a second at most",
         {{Event::query, 0}, {Event::answer, 2000}, {Event::query, 2100}},
         2100,
         500},
        {"no answer yet: half a second", {{Event::query, 0}}, 50, 500},
        {"the probe timed out: the terminal may only be slow",
         {{Event::query, 0}, {Event::tick, 1000}},
         2000,
         500},
    };
    for (const WaitCase& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(pacing_answer_wait_ns(after(row.events), row.now_ms * ms), row.wait_ms * ms);
    }
    Pacing pacing = after(screen_then_frames(3));
    pacing_forget(pacing);
    EXPECT_EQ(pacing_answer_wait_ns(pacing, 10 * ms), 0) << "after the input was thrown away";
    EXPECT_EQ(pacing_in_flight(pacing), 0u);
    EXPECT_TRUE(pacing_allows_update(pacing));
}

}  // namespace
