// The presenter's output against the least a terminal could be sent, and its time per update.
//
// The lower bound of an update: for each run of cells of equal (foreground, background, blink)
// one SGR of the attributes that change, the glyph bytes of every cell that changed, and the
// cursor moves needed (the shorter of CUP/CHA or re-sending the glyphs in between). It leaves out
// what every update carries anyway (the synchronized-output bracket, the cursor hidden and shown,
// the final cursor move, the clear of a full redraw), so a ratio of 1.0 is out of reach; the
// budget is 1.25.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pc/cp437.h"
#include "pc/pc.h"
#include "pc/terminal/draw/presenter.h"
#include "screens/crunched_decoder.h"
#include "screens/screens.h"

namespace {

constexpr int rows = 50;
constexpr int columns = 80;
constexpr int cells = rows * columns;

TerminalShown shown;
char output[presenter_update_max_bytes];

// 80 x 50 of varied glyphs and short runs of colours, some blinking: the hardest ordinary case.
void set_up_busy_screen()
{
    pc_reset_display(3, 25);
    pc_load_8x8_font();
    std::uint32_t seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::uint8_t attribute = 0x07;
    for (int cell = 0; cell < cells; ++cell) {
        if (next() % 4 == 0) attribute = static_cast<std::uint8_t>(next() & 0xFF);
        pc_cell_memory[2 * cell] = static_cast<std::uint8_t>(next() & 0xFF);
        pc_cell_memory[2 * cell + 1] = attribute;
    }
    pc_set_cursor(1, 1);
    presenter_reset(shown, rows, columns);
}

using Dac = std::uint8_t[256][3];

// The DAC after each of the 64 fade steps; entry 0 is the standard DAC a mode change loads.
std::vector<std::vector<std::uint8_t>> fade_frames()
{
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> dac(&pc_dac[0][0], &pc_dac[0][0] + sizeof pc_dac);
    frames.push_back(dac);
    for (int step = 1; step <= 64; ++step) {
        for (std::uint8_t& component : dac) {
            if (component > 0) --component;
        }
        frames.push_back(dac);
    }
    return frames;
}

struct ModelCell {
    std::uint32_t foreground;
    std::uint32_t background;
    std::uint8_t glyph;
    std::uint8_t blink;
    bool operator==(const ModelCell&) const = default;
};

std::uint32_t model_colour(const std::uint8_t* dac, int text_colour, ColourDepth depth)
{
    const std::uint8_t* entry = dac + 3 * pc_attribute_palette[text_colour];
    std::uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(std::lround(entry[c] * 255.0 / 63.0));
    switch (depth) {
        case ColourDepth::truecolour:
            return std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
        case ColourDepth::indexed256:
            return nearest_xterm_256(rgb[0], rgb[1], rgb[2]);
        case ColourDepth::ansi16:
            return nearest_ansi_16(rgb[0], rgb[1], rgb[2]);
        case ColourDepth::palette:  // the text colour is the terminal's entry
            return static_cast<std::uint32_t>(text_colour);
    }
    return 0;
}

std::vector<ModelCell> model_screen(const std::uint8_t* dac, ColourDepth depth)
{
    std::vector<ModelCell> screen(cells);
    for (int cell = 0; cell < cells; ++cell) {
        const std::uint8_t attribute = pc_cell_memory[2 * cell + 1];
        screen[static_cast<std::size_t>(cell)] = {
            model_colour(dac, attribute & 0x0F, depth), model_colour(dac, (attribute >> 4) & 0x07, depth),
            pc_cell_memory[2 * cell], static_cast<std::uint8_t>(attribute >> 7)};
    }
    return screen;
}

std::size_t digits(std::uint32_t value)
{
    std::size_t count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

std::size_t colour_parameter_length(std::uint32_t colour, bool foreground, ColourDepth depth)
{
    switch (depth) {
        case ColourDepth::truecolour:  // 38;2;r;g;b
            return 5 + digits(colour >> 16) + 1 + digits((colour >> 8) & 0xFF) + 1 + digits(colour & 0xFF);
        case ColourDepth::indexed256:  // 38;5;n
            return 5 + digits(colour);
        case ColourDepth::ansi16:  // 3n, 9n, 4n, 10n
        case ColourDepth::palette:
            return foreground || colour < 8 ? 2 : 3;
    }
    return 0;
}

std::size_t glyph_length(std::uint8_t glyph)
{
    const char32_t code_point = cp437_to_unicode[glyph];
    return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : 3;
}

// The least an update from `before` (null: a cleared terminal) to `after` could be.
std::size_t lower_bound(const std::vector<ModelCell>* before, const std::vector<ModelCell>& after,
                        ColourDepth depth)
{
    std::size_t bytes = 0;
    bool pen_known = false;
    ModelCell pen{};
    int cursor_row = -1;
    int cursor_column = -1;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row * columns + column);
            const ModelCell& cell = after[index];
            if (before != nullptr && (*before)[index] == cell) continue;
            if (row != cursor_row) {  // ESC [ r H or ESC [ r ; c H
                bytes += 3 + digits(static_cast<std::uint32_t>(row + 1)) +
                         (column == 0 ? 0 : 1 + digits(static_cast<std::uint32_t>(column + 1)));
            } else if (column != cursor_column) {
                std::size_t resend = 0;
                for (int skipped = cursor_column; skipped < column; ++skipped) {
                    resend += glyph_length(after[static_cast<std::size_t>(row * columns + skipped)].glyph);
                }
                bytes += std::min(3 + digits(static_cast<std::uint32_t>(column + 1)), resend);
            }
            const bool blink = !pen_known || pen.blink != cell.blink;
            const bool foreground = !pen_known || pen.foreground != cell.foreground;
            const bool background = !pen_known || pen.background != cell.background;
            if (blink || foreground || background) {
                // ESC [ parameters m, the parameters separated by ';'
                std::size_t parameters = 0;
                if (blink) parameters += (cell.blink != 0 ? 1 : 2) + 1;
                if (foreground) parameters += colour_parameter_length(cell.foreground, true, depth) + 1;
                if (background) parameters += colour_parameter_length(cell.background, false, depth) + 1;
                bytes += 3 + parameters - 1;
            }
            pen = cell;
            pen_known = true;
            bytes += glyph_length(cell.glyph);
            cursor_row = row;
            cursor_column = column + 1;
        }
    }
    return bytes;
}

ColourDepth depth_of(const benchmark::State& state)
{
    return static_cast<ColourDepth>(state.range(0));
}

void full_redraw(benchmark::State& state)
{
    const ColourDepth depth = depth_of(state);
    set_up_busy_screen();
    const std::size_t bound = lower_bound(nullptr, model_screen(&pc_dac[0][0], depth), depth);
    std::size_t bytes = 0;
    for (auto _ : state) {
        presenter_invalidate(shown);
        bytes = present_display(shown, depth, GlyphEncoding::utf8, output, sizeof output);
        benchmark::DoNotOptimize(output[0]);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["lower_bound"] = static_cast<double>(bound);
    state.counters["ratio"] = static_cast<double>(bytes) / static_cast<double>(bound);
}

// One fade step after another over a busy screen, the standard DAC coming back after the 64th
// step (as the next mode change brings it). Every step changes every colour that is not black
// yet; the ratio counters are over the frames that send something.
void fade_step(benchmark::State& state)
{
    const ColourDepth depth = depth_of(state);
    set_up_busy_screen();
    const auto frames = fade_frames();
    std::vector<std::size_t> bounds(frames.size());
    std::vector<std::vector<ModelCell>> models;
    for (const auto& frame : frames) models.push_back(model_screen(frame.data(), depth));
    for (std::size_t k = 0; k < frames.size(); ++k) {
        bounds[k] = lower_bound(&models[(k + frames.size() - 1) % frames.size()], models[k], depth);
    }

    // One untimed round for the per-frame figures.
    std::memcpy(pc_dac, frames.back().data(), sizeof pc_dac);
    present_display(shown, depth, GlyphEncoding::utf8, output, sizeof output);
    double worst = 0;
    double first_step = 0;
    std::size_t first_step_bytes = 0;
    std::size_t sent_without_bound = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        std::memcpy(pc_dac, frames[k].data(), sizeof pc_dac);
        const std::size_t bytes = present_display(shown, depth, GlyphEncoding::utf8, output, sizeof output);
        if (bounds[k] == 0) {
            sent_without_bound += bytes;
            continue;
        }
        const double ratio = static_cast<double>(bytes) / static_cast<double>(bounds[k]);
        worst = std::max(worst, ratio);
        if (k == 1) {
            first_step = ratio;
            first_step_bytes = bytes;
        }
    }

    std::size_t frame = 0;
    std::size_t bytes = 0;
    std::size_t bound = 0;
    for (auto _ : state) {
        std::memcpy(pc_dac, frames[frame].data(), sizeof pc_dac);
        bytes += present_display(shown, depth, GlyphEncoding::utf8, output, sizeof output);
        bound += bounds[frame];
        frame = (frame + 1) % frames.size();
    }
    state.counters["first_step_bytes"] = static_cast<double>(first_step_bytes);
    state.counters["first_step_ratio"] = first_step;
    state.counters["worst_ratio"] = worst;
    state.counters["ratio"] = bound == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(bound);
    state.counters["bytes_sent_when_nothing_changed"] = static_cast<double>(sent_without_bound);
}

// Typing into a field: one cell and the cursor, the rest of the screen compared and left alone.
void one_cell(benchmark::State& state)
{
    set_up_busy_screen();
    present_display(shown, ColourDepth::truecolour, GlyphEncoding::utf8, output, sizeof output);
    std::uint8_t column = 1;
    for (auto _ : state) {
        pc_cell_memory[2 * (20 * columns + column)] ^= 0x01;
        column = static_cast<std::uint8_t>(column % 60 + 1);
        pc_set_cursor(static_cast<std::uint8_t>(column + 1), 21);
        benchmark::DoNotOptimize(
            present_display(shown, ColourDepth::truecolour, GlyphEncoding::utf8, output, sizeof output));
    }
}

// A fade on the palette path, as the program makes it: one of the group's screens drawn on an
// 80 x 50 terminal at the standard DAC, then the 64 steps to black, each one entry sets alone.
// Arguments: the screen (0 intro, 1 form, 2 upload) and how many entries one sequence may set
// (1: one sequence an entry, as rgb:RR/GG/BB; 7 and 16: pairs in #rrggbb). The figures are over
// the fade's frames that send something.
void palette_fade(benchmark::State& state)
{
    static const ScreenImage* const screens[] = {&intro_screen, &form_screen, &upload_screen};
    const ScreenImage& screen = *screens[state.range(0)];
    const int pairs = static_cast<int>(state.range(1));
    std::size_t bytes = 0;
    std::size_t frames = 0;
    std::size_t largest = 0;
    std::uint32_t sets = 0;
    for (auto _ : state) {
        pc_reset_display(3, 50);
        pc_set_video_mode(3);
        if (state.range(0) == 1) pc_load_8x8_font();
        decode_crunched_screen(screen.bytes, std::span<std::uint8_t>(pc_cell_memory, pc_cell_memory_bytes),
                               screen.length);
        presenter_reset(shown, rows, columns);
        presenter_set_palette_form(shown, PaletteForm::osc4, pairs);
        present_display(shown, ColourDepth::palette, GlyphEncoding::utf8, output, sizeof output);
        const std::uint32_t sets_before = shown.palette_sets;
        bytes = frames = largest = 0;
        for (int step = 1; step <= 64; ++step) {
            for (auto& entry : pc_dac) {
                for (std::uint8_t& component : entry) {
                    if (component > 0) --component;
                }
            }
            const std::size_t frame =
                present_display(shown, ColourDepth::palette, GlyphEncoding::utf8, output, sizeof output);
            if (frame == 0) continue;
            bytes += frame;
            ++frames;
            largest = std::max(largest, frame);
        }
        sets = shown.palette_sets - sets_before;
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["bytes_per_frame"] =
        frames == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(frames);
    state.counters["largest_frame"] = static_cast<double>(largest);
    state.counters["sets_per_frame"] =
        frames == 0 ? 0.0 : static_cast<double>(sets) / static_cast<double>(frames);
    state.counters["fade_bytes"] = static_cast<double>(bytes);
}

// The form's full redraw, in 24-bit colour, on a terminal of 50 rows and the given width: 80, a web
// page's terminal widened to its window (270), and widths a remote client may claim. Beyond the
// screen the terminal is erased, so the bytes do not grow with the width.
void form_redraw_by_width(benchmark::State& state)
{
    const auto width = static_cast<std::uint16_t>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        pc_reset_display(3, 50);
        pc_set_video_mode(3);
        pc_load_8x8_font();
        decode_crunched_screen(form_screen.bytes,
                               std::span<std::uint8_t>(pc_cell_memory, pc_cell_memory_bytes),
                               form_screen.length);
        presenter_reset(shown, rows, width);
        bytes = present_display(shown, ColourDepth::truecolour, GlyphEncoding::utf8, output, sizeof output);
        benchmark::DoNotOptimize(output[0]);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void depths(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("depth");
    for (const ColourDepth depth : {ColourDepth::truecolour, ColourDepth::indexed256, ColourDepth::ansi16}) {
        benchmark->Arg(static_cast<int>(depth));
    }
}

}  // namespace

BENCHMARK(full_redraw)->Apply(depths);
BENCHMARK(fade_step)->Apply(depths);
BENCHMARK(one_cell);
BENCHMARK(form_redraw_by_width)->ArgName("columns")->Arg(80)->Arg(270)->Arg(1024)->Arg(65535);
BENCHMARK(palette_fade)->ArgNames({"screen", "pairs"})->ArgsProduct({{0, 1, 2}, {1, 7, 16}});
