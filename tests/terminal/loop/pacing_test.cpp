// Pacing by the terminal's answers, as a run of events on a clock of its own.

#include "pc/terminal/loop/pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t ms = 1'000'000;

// One event at a time (ms after the start); then what pacing says.
struct Event {
    enum What { query, answer, tick } what;
    std::int64_t at_ms;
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
    for (const Event& event : events) {
        const std::int64_t now = event.at_ms * ms;
        switch (event.what) {
            case Event::query:
                pacing_query_sent(pacing, now);
                break;
            case Event::answer:
                pacing_answer(pacing, now);
                break;
            case Event::tick:
                pacing_tick(pacing, now);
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
        {"two out: no new update", {{E::query, 0}, {E::query, 14}}, PacingMode::probing, 2, false},
        {"an answer turns pacing on and frees one",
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
        {"a late answer still counts, and turns pacing on (for a slow link: one at a time)",
         {{E::query, 0}, {E::query, 14}, {E::tick, 1000}, {E::answer, 1500}},
         PacingMode::on,
         1,
         false},
        {"a round trip of two frames or less: two may be out",
         {{E::query, 0}, {E::answer, 28}, {E::query, 40}},
         PacingMode::on,
         1,
         true},
        {"a longer one: the link's rate holds the updates back, one at a time",
         {{E::query, 0}, {E::answer, 29}, {E::query, 40}},
         PacingMode::on,
         1,
         false},
        {"the link speeds up again",
         {{E::query, 0}, {E::answer, 60}, {E::query, 70}, {E::answer, 75}, {E::query, 80}},
         PacingMode::on,
         1,
         true},
        {"an answering terminal on a slow link stays on",
         {{E::query, 0}, {E::answer, 10}, {E::query, 20}, {E::query, 40}, {E::tick, 2500}},
         PacingMode::on,
         2,
         false},
        {"a query lost for three seconds is forgotten",
         {{E::query, 0}, {E::answer, 10}, {E::query, 20}, {E::query, 40}, {E::tick, 3020}},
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

TEST(PacingTest, TheDeadlineThatLetsAHeldUpdateGo)
{
    Pacing pacing = after({{Event::query, 100}});
    EXPECT_EQ(pacing_deadline(pacing), -1) << "nothing is held";
    pacing = after({{Event::query, 100}, {Event::query, 120}});
    EXPECT_EQ(pacing_deadline(pacing), 1100 * ms) << "the probe's second, from the first query";
    pacing = after({{Event::query, 0}, {Event::answer, 10}, {Event::query, 20}, {Event::query, 40}});
    EXPECT_EQ(pacing_deadline(pacing), 3020 * ms) << "the oldest query's stall limit";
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
    Pacing pacing = after({{Event::query, 0}});
    pacing_forget(pacing);
    EXPECT_EQ(pacing_answer_wait_ns(pacing, 10 * ms), 0) << "after the input was thrown away";
}

}  // namespace
