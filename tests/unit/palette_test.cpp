/*
 * Checks the fade, save, restore and retrace wait against a DAC and a clock that live in memory.
 * The fixture resets the machine, empties the shared frames list and hooks the retrace, so a fade
 * leaves one snapshot per retrace. A snapshot is taken before its step changes anything, which is
 * why tests push one more by hand after the fade to catch the last step. Expected colours follow
 * one rule: after k steps a component is its start value less k, but not below 0.
 */
#include "palette/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "support/fresh_machine.h"

namespace {

using Dac = std::array<std::array<std::uint8_t, 3>, 256>;

Dac read_dac()
{
    Dac dac;
    std::memcpy(dac.data(), pc_dac, sizeof pc_dac);
    return dac;
}

// The DAC as each retrace of a fade finds it: frames[k] holds the colours after step k.
std::vector<Dac> frames;

void record_frame()
{
    frames.push_back(read_dac());
}

class Palette : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_machine();
        // The list outlives a single test, so without this a later test would index the snapshots
        // of an earlier one.
        frames.clear();
        memory_set_frame_hook(record_frame);
    }
};

TEST_F(Palette, FadeLowersEveryComponentByOneAStepFor64Steps)
{
    pc_dac[1][0] = 63, pc_dac[1][1] = 63, pc_dac[1][2] = 63;
    pc_dac[2][0] = 63, pc_dac[2][1] = 20, pc_dac[2][2] = 0;
    pc_dac[3][0] = 0, pc_dac[3][1] = 0, pc_dac[3][2] = 0;
    const Dac start = read_dac();
    fade_to_black();
    frames.push_back(read_dac());

    ASSERT_EQ(frames.size(), 65u) << "64 retraces, and the state after the last step";
    EXPECT_EQ(memory_frames_waited, 64u);
    const auto entry = [](int step, int index) {
        return frames[static_cast<std::size_t>(step)][static_cast<std::size_t>(index)];
    };
    EXPECT_EQ(entry(0, 1), start[1]) << "the first step waits for its retrace before any change";
    // From 63, 62 steps leave 1 and step 63 reaches 0; step 64 must not wrap the unsigned byte to
    // 255.
    EXPECT_EQ(entry(62, 1), (std::array<std::uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(entry(63, 1), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(entry(64, 1), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(entry(20, 2), (std::array<std::uint8_t, 3>{43, 0, 0}));
    EXPECT_EQ(entry(63, 2), (std::array<std::uint8_t, 3>{0, 0, 0}));
    for (int step = 0; step <= 64; ++step) EXPECT_EQ(entry(step, 3), start[3]) << step;
}

TEST_F(Palette, EveryStartValueEndsBlack)
{
    for (int index = 0; index < 256; ++index) {
        for (int component = 0; component < 3; ++component) {
            // Values stay within 0 to 63, and the offset makes the components differ: entry 50
            // gets 50, 7 and 28.
            pc_dac[index][component] = static_cast<std::uint8_t>((index + 21 * component) % 64);
        }
    }
    const Dac start = read_dac();
    fade_to_black();
    frames.push_back(read_dac());
    for (std::size_t step = 0; step <= 64; ++step) {
        for (std::size_t index = 0; index < 256; ++index) {
            for (std::size_t component = 0; component < 3; ++component) {
                const int expected =
                    start[index][component] > step ? start[index][component] - static_cast<int>(step) : 0;
                ASSERT_EQ(frames[step][index][component], expected) << "step " << step << " entry " << index;
            }
        }
    }
}

TEST_F(Palette, RestoreGivesBackTheSavedColoursAfterOneRetrace)
{
    for (int index = 0; index < 256; ++index) {
        pc_dac[index][0] = static_cast<std::uint8_t>(index % 64);
        pc_dac[index][1] = static_cast<std::uint8_t>((index * 7) % 64);
        pc_dac[index][2] = static_cast<std::uint8_t>(63 - index % 64);
    }
    const Dac start = read_dac();
    save_palette();
    EXPECT_EQ(memory_frames_waited, 0u) << "saving needs no retrace";
    fade_to_black();
    pc_set_video_mode(3);
    // If the colours had survived the fade and the mode change, the last check would pass even
    // with a restore that did nothing.
    ASSERT_NE(read_dac(), start);
    const unsigned frames_before = memory_frames_waited;
    restore_palette();
    EXPECT_EQ(memory_frames_waited, frames_before + 1);
    EXPECT_EQ(read_dac(), start);
}

TEST_F(Palette, RetraceCalledInMidFrameWaitsForTheNextFrameStart)
{
    constexpr std::uint64_t frame_ns = 1'000'000'000 / 70;
    // One and a half frames in, so the wait must last only half a frame, to the next multiple of
    // frame_ns.
    memory_clock_ns = frame_ns + frame_ns / 2;
    wait_vertical_retrace();
    EXPECT_EQ(memory_clock_ns, 2 * frame_ns);
    wait_vertical_retrace();
    EXPECT_EQ(memory_clock_ns, 3 * frame_ns) << "called at a frame start, it waits a whole frame";
}

}  // namespace
