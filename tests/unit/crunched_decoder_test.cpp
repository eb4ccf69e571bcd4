#include "screens/crunched_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t untouched = 0xEE;

// A destination of rows x 80 cells, every byte marked so that unwritten cells show.
struct Cells {
    std::vector<std::uint8_t> bytes;
    explicit Cells(std::size_t rows = 4) : bytes(rows * 160, untouched) {}
    std::span<std::uint8_t> all()
    {
        return bytes;
    }
    std::uint8_t character(std::size_t cell) const
    {
        return bytes[cell * 2];
    }
    std::uint8_t attribute(std::size_t cell) const
    {
        return bytes[cell * 2 + 1];
    }
};

void decode(const std::vector<std::uint8_t>& stream, std::span<std::uint8_t> destination)
{
    decode_crunched_screen(stream.data(), destination, static_cast<std::uint16_t>(stream.size()));
}

TEST(CrunchedDecoder, EmptyStreamReadsAndWritesNothing)
{
    Cells cells;
    decode_crunched_screen(nullptr, cells.all(), 0);
    EXPECT_EQ(cells.bytes, std::vector<std::uint8_t>(4 * 160, untouched));
}

// Each literal shows the attribute in force when it was written.
TEST(CrunchedDecoder, ColourCodesBuildTheAttribute)
{
    Cells cells;
    decode({'a', 17, 12, 'b', 20, 'c', 27, 'd', 16, 'e', 27, 'f', 28, 29, 30, 31, 'g'}, cells.all());
    const std::array<std::uint8_t, 7> expected = {0x00, 0x1C, 0x4C, 0xCC, 0x8C, 0x0C, 0x0C};
    for (std::size_t cell = 0; cell < expected.size(); ++cell) {
        EXPECT_EQ(cells.character(cell), 'a' + cell) << cell;
        EXPECT_EQ(cells.attribute(cell), expected[cell]) << "cell " << cell;
    }
    EXPECT_EQ(cells.character(7), untouched) << "codes 28-31 neither write nor move";
}

struct RunCase {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::size_t cells_written;
    std::uint8_t character;
};

class Runs : public testing::TestWithParam<RunCase> {};

TEST_P(Runs, WriteTheirCellsAsOneBlock)
{
    const RunCase& run = GetParam();
    Cells cells;
    decode(run.stream, cells.all());
    for (std::size_t cell = 0; cell < cells.bytes.size() / 2; ++cell) {
        if (cell < run.cells_written) {
            ASSERT_EQ(cells.character(cell), run.character) << cell;
            ASSERT_EQ(cells.attribute(cell), 0x1F) << cell;
        } else {
            ASSERT_EQ(cells.character(cell), untouched) << cell;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    CrunchedDecoder, Runs,
    testing::Values(RunCase{"SpaceRunOfOne", {15, 17, 25, 0}, 1, ' '},
                    RunCase{"SpaceRunOf256ReachesTheRowsBelow", {15, 17, 25, 255}, 256, ' '},
                    RunCase{"CharacterRunOfThree", {15, 17, 26, 2, 0xDB}, 3, 0xDB},
                    RunCase{"CharacterRunOfTheLineCodeIsNoLineCode", {15, 17, 26, 1, 24, 24}, 2, 24},
                    RunCase{"RunDroppedWhenItsCountIsCutOff", {15, 17, 25}, 0, ' '},
                    RunCase{"RunDroppedWhenItsCharacterIsCutOff", {15, 17, 26, 3}, 0, ' '}),
    [](const testing::TestParamInfo<RunCase>& run) { return run.param.name; });

TEST(CrunchedDecoder, LineCodeMeasuresFromTheLineStartSoSpilledCellsAreOverwritten)
{
    Cells cells;
    // 100 cells on the first line, 20 of them spilled into row 2; then the next line.
    decode({15, 16, 26, 99, 'x', 24, 14, 'y', 24, 24, 'z', 24}, cells.all());
    EXPECT_EQ(cells.character(79), 'x');
    EXPECT_EQ(cells.character(80), 'y');
    EXPECT_EQ(cells.attribute(80), 0x0E);
    EXPECT_EQ(cells.character(81), 'x') << "spilled cell after the overwritten one stays";
    EXPECT_EQ(cells.character(99), 'x');
    EXPECT_EQ(cells.character(100), untouched);
    EXPECT_EQ(cells.character(160), untouched) << "two line codes leave row 3 untouched";
    EXPECT_EQ(cells.character(240), 'z');
    EXPECT_EQ(cells.attribute(240), 0x0E) << "the attribute carries over line codes";
}

TEST(CrunchedDecoder, DestinationInMidRowStartsEveryLineInItsColumn)
{
    Cells cells;
    decode({15, 'a', 24, 'b'}, cells.all().subspan(10 * 2));
    EXPECT_EQ(cells.character(10), 'a');
    EXPECT_EQ(cells.character(90), 'b');
    EXPECT_EQ(cells.character(80), untouched);
}

TEST(CrunchedDecoder, CellsPastTheDestinationEndAreDropped)
{
    Cells cells(2);
    std::vector<std::uint8_t> guarded(cells.bytes.size() + 64, untouched);
    decode({15, 26, 255, '#', 24, 24, 24, 'x'}, std::span<std::uint8_t>(guarded.data(), cells.bytes.size()));
    EXPECT_EQ(guarded[cells.bytes.size() - 2], '#');
    for (std::size_t byte = cells.bytes.size(); byte < guarded.size(); ++byte) {
        ASSERT_EQ(guarded[byte], untouched) << byte;
    }
}

}  // namespace
