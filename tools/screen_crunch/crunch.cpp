#include "screen_crunch/crunch.h"

#include <array>
#include <limits>

namespace {

// Attributes without the blink bit: the only ones a stream of these codes passes through.
constexpr int attribute_count = 128;
constexpr int longest_run = 256;
constexpr int never = std::numeric_limits<int>::max() / 4;

int colour_codes_between(int from, int to)
{
    return ((from & 0x0F) != (to & 0x0F) ? 1 : 0) + ((from & 0x70) != (to & 0x70) ? 1 : 0);
}

bool fits(const SourceCell& cell, int attribute)
{
    return cell.any_foreground ? (attribute & 0x70) == 0 : cell.attribute == attribute;
}

// The attributes a cell can be drawn in: its own, or for a blank of any foreground each
// foreground on black.
std::vector<int> candidates(const SourceCell& cell)
{
    if (!cell.any_foreground) return {cell.attribute & 0x7F};
    std::vector<int> all;
    for (int foreground = 0; foreground < 16; ++foreground) all.push_back(foreground);
    return all;
}

enum class Step : std::uint8_t { literal, run };

struct Choice {
    int attribute;  // the attribute the cells are drawn in
    Step step;
    int count;  // cells covered
};

}  // namespace

std::vector<std::uint8_t> crunch_rows(const std::vector<SourceRow>& rows)
{
    // Cost to go, from the end backwards: best[row][column][attribute] is the fewest bytes that
    // finish the stream from that cell with that attribute current. Column == size is the row's
    // line code. A longer run never costs more to finish than a shorter one in the same
    // attribute, so only the longest run from each cell is tried.
    const std::size_t row_count = rows.size();
    std::vector<std::vector<std::array<int, attribute_count>>> best(row_count);
    std::vector<std::vector<std::array<Choice, attribute_count>>> choice(row_count);
    std::array<int, attribute_count> after_rows{};
    after_rows.fill(0);

    for (std::size_t r = row_count; r-- > 0;) {
        const SourceRow& row = rows[r];
        best[r].resize(row.size() + 1);
        choice[r].resize(row.size() + 1);
        for (int a = 0; a < attribute_count; ++a)
            best[r][row.size()][static_cast<std::size_t>(a)] = 1 + after_rows[static_cast<std::size_t>(a)];
        for (std::size_t c = row.size(); c-- > 0;) {
            const SourceCell& cell = row[c];
            const std::vector<int> drawn_in = candidates(cell);
            // The longest run of this character from here in each candidate attribute.
            std::vector<int> run_length(drawn_in.size());
            for (std::size_t k = 0; k < drawn_in.size(); ++k) {
                std::size_t end = c;
                while (end < row.size() && end - c < longest_run && row[end].character == cell.character &&
                       fits(row[end], drawn_in[k])) {
                    ++end;
                }
                run_length[k] = static_cast<int>(end - c);
            }
            const int run_cost = cell.character == ' ' ? 2 : 3;
            for (int a = 0; a < attribute_count; ++a) {
                int lowest = never;
                Choice pick{a, Step::literal, 1};
                // Literals first, so that a run is taken only where it is strictly shorter.
                if (cell.character >= crunched_first_literal) {
                    for (const int b : drawn_in) {
                        const int cost =
                            colour_codes_between(a, b) + 1 + best[r][c + 1][static_cast<std::size_t>(b)];
                        if (cost < lowest || (cost == lowest && b == a)) {
                            lowest = cost;
                            pick = Choice{b, Step::literal, 1};
                        }
                    }
                }
                for (std::size_t k = 0; k < drawn_in.size(); ++k) {
                    const int b = drawn_in[k];
                    const int cost =
                        colour_codes_between(a, b) + run_cost +
                        best[r][c + static_cast<std::size_t>(run_length[k])][static_cast<std::size_t>(b)];
                    if (cost < lowest) {
                        lowest = cost;
                        pick = Choice{b, Step::run, run_length[k]};
                    }
                }
                best[r][c][static_cast<std::size_t>(a)] = lowest;
                choice[r][c][static_cast<std::size_t>(a)] = pick;
            }
        }
        after_rows = best[r][0];
    }

    // The opening: foreground 15 and the background that makes the rest shortest.
    int opening = 0x0F;
    for (int background = 1; background < 8; ++background) {
        const int attribute = background << 4 | 0x0F;
        if (after_rows[static_cast<std::size_t>(attribute)] < after_rows[static_cast<std::size_t>(opening)]) {
            opening = attribute;
        }
    }
    std::vector<std::uint8_t> stream{crunched_last_foreground,
                                     static_cast<std::uint8_t>(crunched_first_background + (opening >> 4))};
    int current = opening;
    for (std::size_t r = 0; r < row_count; ++r) {
        const SourceRow& row = rows[r];
        std::size_t c = 0;
        while (c < row.size()) {
            const Choice pick = choice[r][c][static_cast<std::size_t>(current)];
            if ((pick.attribute & 0x0F) != (current & 0x0F))
                stream.push_back(static_cast<std::uint8_t>(pick.attribute & 0x0F));
            if ((pick.attribute & 0x70) != (current & 0x70))
                stream.push_back(
                    static_cast<std::uint8_t>(crunched_first_background + (pick.attribute >> 4)));
            current = pick.attribute;
            const std::uint8_t character = row[c].character;
            if (pick.step == Step::literal) {
                stream.push_back(character);
            } else if (character == ' ') {
                stream.push_back(crunched_space_run);
                stream.push_back(static_cast<std::uint8_t>(pick.count - 1));
            } else {
                stream.push_back(crunched_character_run);
                stream.push_back(static_cast<std::uint8_t>(pick.count - 1));
                stream.push_back(character);
            }
            c += static_cast<std::size_t>(pick.count);
        }
        stream.push_back(crunched_next_line);
    }
    return stream;
}
