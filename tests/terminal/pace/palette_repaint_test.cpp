// The repaint check from the status answers of several palette frames, with times handed in.

#include "pc/terminal/pace/palette_repaint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t frame = 1'000'000'000 / 70;

// One query as the loop sends it: when it goes (ms), whether it closes a timed palette frame,
// when its answer comes (ms), and the update's bytes before it.
struct Query {
    std::int64_t sent;
    bool palette;
    std::int64_t answered;
    std::size_t bytes = 0;
};

// The queries sent and answered in time order, on a link that carries rate bytes a second (0: not
// known); the verdict after the last answer.
PaletteRepaintVerdict judge(const std::vector<Query>& queries, std::int64_t round_trip,
                            std::uint64_t rate = 0)
{
    PaletteRepaint repaint;
    palette_repaint_reset(repaint);
    std::size_t next_answer = 0;
    PaletteRepaintVerdict verdict = PaletteRepaintVerdict::judging;
    const auto answer_until = [&](std::int64_t until) {
        while (next_answer < queries.size() && queries[next_answer].answered <= until) {
            const PaletteRepaintVerdict given =
                palette_repaint_answer(repaint, queries[next_answer++].answered * ms, round_trip * ms, rate);
            if (given != PaletteRepaintVerdict::judging) verdict = given;
        }
    };
    for (const Query& query : queries) {
        answer_until(query.sent - 1);
        palette_repaint_query_sent(repaint, query.sent * ms, query.palette, query.bytes);
    }
    answer_until(1'000'000);
    return verdict;
}

// Fade frames every 14 ms from t = 100 ms, after a screen sent at 0 and answered at `screen`;
// frame k (from 0) answered at answer(k).
template <typename Answer>
std::vector<Query> fade(std::int64_t screen, int frames, Answer answer)
{
    std::vector<Query> queries{{0, false, screen}};
    for (int k = 0; k < frames; ++k) queries.push_back({100 + 14 * k, true, answer(k)});
    return queries;
}

TEST(PaletteRepaintTest, SeveralFramesDecideAndAnAnswerBeforeThePaintIsNotTheRepaint)
{
    struct Case {
        const char* what;
        std::vector<Query> queries;
        std::int64_t round_trip;
        PaletteRepaintVerdict verdict;
        std::uint64_t rate = 0;
    };
    // 368-byte frames every 14 ms on a link of 9,830 bytes a second with no delay: each takes the
    // link 37.4 ms, so their answers come that far apart, plus what the terminal takes to paint.
    const auto slow_link = [](std::int64_t paint) {
        std::vector<Query> queries{{0, false, 5}};
        for (int k = 0; k < 4; ++k)
            queries.push_back({100 + 14 * k, true, 138 + (38 + paint) * k + paint, 368});
        return queries;
    };
    const Case cases[] = {
        {"each answered a millisecond after it went", fade(5, 4, [](int k) { return 101 + 14 * k; }), 0,
         PaletteRepaintVerdict::fast},
        {"each answered 80 ms after it went, one at a time",
         {{0, false, 5}, {100, true, 180}, {181, true, 261}, {262, true, 342}, {343, true, 423}},
         0,
         PaletteRepaintVerdict::slow},
        // xterm.js answers as it parses: a frame's own answer at once, the next one only after the
        // paint of the one before (80 ms), and so on.
        {"answered before the paint", fade(5, 4, [](int k) { return 101 + 80 * k; }), 0,
         PaletteRepaintVerdict::slow},
        {"one slow frame in four",
         fade(5, 4, [](int k) { return k == 0   ? 101
                                       : k == 1 ? 200
                                                : 205 + 5 * k; }), 0,
         PaletteRepaintVerdict::fast},
        // A far link: 150 ms there and back, the terminal quick.
        {"a far link", fade(150, 4, [](int k) { return 252 + 14 * k; }), 150, PaletteRepaintVerdict::fast},
        // The frames queued behind a screen the link was still carrying: their answers come
        // together after its answer, which is the link's time and not the terminal's.
        {"queued behind the screen", fade(400, 4, [](int k) { return 401 + k; }), 0,
         PaletteRepaintVerdict::fast},
        {"three frames are not enough", fade(5, 3, [](int k) { return 101 + 80 * k; }), 0,
         PaletteRepaintVerdict::judging},
        // The link's sending time is not the terminal's: taken out where the rate is known.
        {"a slow link, the terminal quick", slow_link(1), 0, PaletteRepaintVerdict::fast, 9830},
        {"a slow link, its rate not known", slow_link(1), 0, PaletteRepaintVerdict::slow},
        {"a slow link, the terminal slow too", slow_link(80), 0, PaletteRepaintVerdict::slow, 9830},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(judge(row.queries, row.round_trip, row.rate), row.verdict);
    }
}

TEST(PaletteRepaintTest, TheVerdictIsGivenOnceAndTheMedianSaysHowLong)
{
    PaletteRepaint repaint;
    palette_repaint_reset(repaint);
    int verdicts = 0;
    for (int k = 0; k < 8; ++k) {
        palette_repaint_query_sent(repaint, k * 100 * ms, true);
        if (palette_repaint_answer(repaint, (k * 100 + 40) * ms, 0) != PaletteRepaintVerdict::judging)
            ++verdicts;
    }
    EXPECT_EQ(verdicts, 1);
    EXPECT_FALSE(palette_repaint_judging(repaint));
    EXPECT_EQ(repaint.verdict, PaletteRepaintVerdict::slow);
    EXPECT_EQ(palette_repaint_median_ns(repaint), 40 * ms);
    EXPECT_GT(40 * ms, 2 * frame);

    // Answers lost with the input thrown away: the next answer is no frame's.
    palette_repaint_reset(repaint);
    palette_repaint_query_sent(repaint, 0, true);
    palette_repaint_forget(repaint);
    EXPECT_EQ(palette_repaint_answer(repaint, 500 * ms, 0), PaletteRepaintVerdict::judging);
    EXPECT_EQ(repaint.frames_timed, 0);
}

}  // namespace
