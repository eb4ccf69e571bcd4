// Whole-process figures of zykeapp on a pseudo-terminal, each reported as a ratio to its ideal.
//
// A fade is timed on the terminal's side, from what arrives on the screen, over the fade after
// the intro (white text on black, 80x25, then the 80x50 form):
//   key_to_form   the key is sent -> the form's last update (cursor in the handle's box) is read;
//                 divided by 64/70 s. The key is sent 0.5 ms after one of the program's frame
//                 starts, so the fade's first retrace wait lasts a whole frame and a perfect clock
//                 gives 64 frames less 0.5 ms: 0.9995. (At a random moment it would be 63-64.)
//   step_pacing   the first dimmed frame -> the form, divided by 62/70 s. Each retrace wait
//                 presents what the step before it wrote, so step 1 shows at the second frame
//                 start and the form follows the 64th at once: 62 frame intervals between them.
//   start_fade    the program's first output (sent as it starts its frame clock) -> the intro,
//                 the first fade, when the terminal's screen as found is left alone: 64/70 s.
// Over a link (BM_Link*): a relay reads the program's pty at once, as sshd does, holds what it
// read and hands it to a far terminal (libvterm, 24-bit colour) one byte after another at a set
// rate, each byte a one-way delay later (BM_LinkDelayed*: rate, milliseconds each way); the
// keys and the terminal's answers take the same delay back. Two changes of screen, each from the
// key to the next screen settled (the last byte before the link goes quiet), divided by 64/70 s:
//   intro_to_form, form_to_upload   the ratios
//   *_of_limit    the ratio over what the link allows: 64/70 s, one round trip, and the next
//                 screen's own bytes (*_screen_bytes: from the update that clears the terminal
//                 for it to the end, on the path that this run took) at the link's rate
//   *_fade_bytes  what crossed the link from the key to the settled screen
//   exact         1 when both settled screens equal a local run's cell by cell, cursor included
//   *_frames_seen the fade's levels that reached the terminal: 63 when every frame does (white
//                 takes 63 steps to black; the 64th changes nothing)
//   end_given_back   1 when the terminal's palette and default colours are its own after the end
// *XtermPalette: the terminal plays xterm, whose palette a program can set and ask; the settled
// screens are compared with those of a local run on libvterm as it is (24-bit colour: the PC's
// own colours), and break_given_back is 1 when a break inside the intro's fade leaves the
// terminal's own colours too.
// Run with the program to measure in $ZYKEAPP (default: the zykeapp of this build tree).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/bench_program.h"
#include "support/fade_trial.h"
#include "support/pty_session.h"
#include "support/terminal_kinds.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double frame_seconds = 1.0 / 70.0;

bool intro_shown(const VtermScreen& s)
{
    return bench_cell_text(s, 21, 19, 39) == "ZyKE Productions Membership Application" && s.cursor_visible();
}

bool form_ready(const VtermScreen& s)
{
    return bench_cell_text(s, 29, 4, 6) == "Handle" && bench_cell_text(s, 1, 50, 1) == "└" &&
           s.cursor_visible() && s.cursor_row() == 3 && s.cursor_column() == 39;
}

bool white_z(const VtermScreen& s)
{
    const TerminalColour colour = s.cell(18, 20).foreground;
    return colour.red == 255 && colour.green == 255 && colour.blue == 255;
}

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Every cell's text and colours, for comparing a screen with another.
std::vector<std::string> whole_screen(const VtermScreen& s)
{
    std::vector<std::string> cells;
    for (int row = 0; row < s.rows(); ++row) {
        for (int column = 0; column < s.columns(); ++column) {
            const TerminalCell cell = s.cell(row, column);
            cells.push_back(cell.text + "/" + std::to_string(cell.foreground.red) + "," +
                            std::to_string(cell.foreground.green) + "," +
                            std::to_string(cell.foreground.blue) + "/" + std::to_string(cell.background.red) +
                            "," + std::to_string(cell.background.green) + "," +
                            std::to_string(cell.background.blue));
        }
    }
    return cells;
}

struct FadeTiming {
    bool ok = false;
    std::string error;
    double start_fade = 0;  // first output -> intro
    double key_to_form = 0;
    double first_step_to_form = 0;
    std::size_t fade_bytes = 0;  // what the terminal read from the key to the form
    int frames_seen = 0;         // distinct levels of the white text on the way down
    std::vector<std::string> form;
};

// One run up to the form; read_rate 0 reads the terminal's side as fast as it comes.
FadeTiming time_intro_fade(std::size_t read_rate)
{
    FadeTiming timing;
    PtyOptions options;
    options.program = bench_zykeapp();
    options.rows = 50;
    PtySession app(options);
    if (read_rate != 0) app.set_read_rate(read_rate);

    Clock::time_point first_output{}, intro{}, first_step{}, form{};
    bool stepping = false;
    int last_level = -1;
    app.on_output([&] {
        const Clock::time_point now = Clock::now();
        const VtermScreen& s = app.screen();
        if (first_output == Clock::time_point{}) first_output = now;
        if (intro == Clock::time_point{} && intro_shown(s)) intro = now;
        if (!stepping) return;
        if (form == Clock::time_point{} && form_ready(s)) form = now;
        if (form != Clock::time_point{}) return;
        const int level = s.cell(18, 20).foreground.red;
        if (!white_z(s) && first_step == Clock::time_point{}) first_step = now;
        if (level != last_level && !white_z(s)) ++timing.frames_seen;
        last_level = level;
    });
    if (!app.wait_until(intro_shown, "the intro", 10s)) {
        timing.error = "no intro";
        return timing;
    }
    app.settle(100ms);
    // The key goes out just after one of the program's frame starts, so that the fade's first
    // retrace wait takes a whole frame, as 64 retraces do. The frame clock's epoch is when the
    // program sent its first output.
    const auto frame =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame_seconds));
    const auto frames_so_far = (Clock::now() - first_output) / frame + 1;
    std::this_thread::sleep_until(first_output + frames_so_far * frame + 500us);
    const std::size_t before = app.terminal_output().size();
    stepping = true;
    const Clock::time_point key = Clock::now();
    app.send(" ");
    if (!app.wait_until(form_ready, "the form", 10s)) {
        timing.error = "no form";
        return timing;
    }
    app.settle(100ms);  // nothing more may come: the form's last frame has been read
    timing.fade_bytes = app.terminal_output().size() - before;
    timing.start_fade = seconds(intro - first_output);
    timing.key_to_form = seconds(form - key);
    timing.first_step_to_form = seconds(form - first_step);
    timing.form = whole_screen(app.screen());
    timing.ok = first_step != Clock::time_point{};
    if (!timing.ok) timing.error = "no dimmed frame seen";
    app.send("\x03");
    app.wait_exit(5s);
    return timing;
}

void report_fade(benchmark::State& state, std::size_t read_rate)
{
    const FadeTiming reference = read_rate != 0 ? time_intro_fade(0) : FadeTiming{};
    double key_to_form = 0, pacing = 0, start = 0, bytes = 0, frames = 0, exact = 0;
    for (auto _ : state) {
        const FadeTiming timing = time_intro_fade(read_rate);
        if (!timing.ok) {
            state.SkipWithError(timing.error.c_str());
            return;
        }
        state.SetIterationTime(timing.key_to_form);
        key_to_form += timing.key_to_form / (64 * frame_seconds);
        pacing += timing.first_step_to_form / (62 * frame_seconds);
        start += timing.start_fade / (64 * frame_seconds);
        bytes += static_cast<double>(timing.fade_bytes);
        frames += timing.frames_seen;
        if (read_rate != 0) exact += timing.form == reference.form ? 1 : 0;
    }
    const auto average = [](double sum) {
        return benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
    };
    state.counters["key_to_form"] = average(key_to_form);
    state.counters["step_pacing"] = average(pacing);
    state.counters["start_fade"] = average(start);
    state.counters["fade_bytes"] = average(bytes);
    state.counters["frames_seen"] = average(frames);
    if (read_rate != 0) state.counters["final_frame_exact"] = average(exact);
}

void BM_FadeLocalPty(benchmark::State& state)
{
    report_fade(state, 0);
}
BENCHMARK(BM_FadeLocalPty)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// The terminal's side read at 256 KB/s, as over a slow link: frames that cannot go out are
// skipped, the last one must still come out exact (compared cell by cell with a local run's).
void BM_FadeAt256KBps(benchmark::State& state)
{
    report_fade(state, 256 * 1024);
}
BENCHMARK(BM_FadeAt256KBps)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// The program's run over a link of `rate` bytes a second (0: no limit) to a terminal that
// answers, or that never does; libvterm as it is, or playing a kind of terminal.
void report_link_fades(benchmark::State& state, std::size_t rate, bool answers,
                       std::optional<TerminalKind> terminal = std::nullopt, int delay_ms = 0)
{
    LinkOptions options;
    options.command = {bench_zykeapp()};
    TemporaryDirectory directory;
    options.working_directory = directory.path();
    static const FadeTrial reference = run_fade_trial(options);
    if (!reference.error.empty()) {
        state.SkipWithError(("the local reference run: " + reference.error).c_str());
        return;
    }
    options.rate = rate;
    options.delay_ms = delay_ms;
    options.answers = answers;
    options.terminal = terminal;
    double given_back = 0;
    double intro = 0, form = 0, intro_limit = 0, form_limit = 0, intro_bytes = 0, form_bytes = 0;
    double form_screen = 0, upload_screen = 0, exact = 0, answer_bytes = 0, intro_frames = 0, form_frames = 0;
    for (auto _ : state) {
        const FadeTrial trial = run_fade_trial(options);
        if (!trial.error.empty()) {
            state.SkipWithError(trial.error.c_str());
            return;
        }
        state.SetIterationTime(trial.intro_to_form.seconds + trial.form_to_upload.seconds);
        const auto limit = [rate, delay_ms](const ScreenChange& change) {
            const double screen = static_cast<double>(change.screen_bytes);
            const double sending = rate == 0 ? 0.0 : screen / static_cast<double>(rate);
            return fade_seconds + 2 * delay_ms / 1000.0 + sending;
        };
        intro += trial.intro_to_form.seconds / fade_seconds;
        form += trial.form_to_upload.seconds / fade_seconds;
        intro_limit += trial.intro_to_form.seconds / limit(trial.intro_to_form);
        form_limit += trial.form_to_upload.seconds / limit(trial.form_to_upload);
        intro_bytes += static_cast<double>(trial.intro_to_form.bytes);
        form_bytes += static_cast<double>(trial.form_to_upload.bytes);
        form_screen += static_cast<double>(trial.intro_to_form.screen_bytes);
        upload_screen += static_cast<double>(trial.form_to_upload.screen_bytes);
        answer_bytes += static_cast<double>(trial.answer_bytes);
        intro_frames += trial.intro_to_form.frames_seen;
        form_frames += trial.form_to_upload.frames_seen;
        const std::string intro_difference =
            first_difference(trial.intro_to_form.cells, reference.intro_to_form.cells);
        const std::string form_difference =
            first_difference(trial.form_to_upload.cells, reference.form_to_upload.cells);
        if (intro_difference.empty() && form_difference.empty()) {
            exact += 1;
        } else {
            state.SetLabel("not exact: " + (intro_difference.empty() ? form_difference : intro_difference));
        }
        if (trial.colours_left.empty()) {
            given_back += 1;
        } else {
            state.SetLabel("after the end, " + trial.colours_left);
        }
    }
    // The break key inside the intro's fade, once a few of its levels have come.
    if (terminal) {
        const BreakTrial broken = run_break_in_fade(options);
        if (!broken.error.empty()) {
            state.SkipWithError(("the break inside a fade: " + broken.error).c_str());
            return;
        }
        if (!broken.colours_left.empty()) state.SetLabel("after the break, " + broken.colours_left);
        state.counters["break_given_back"] = broken.colours_left.empty() ? 1 : 0;
    }
    const auto average = [](double sum) {
        return benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
    };
    state.counters["intro_to_form"] = average(intro);
    state.counters["form_to_upload"] = average(form);
    state.counters["intro_to_form_of_limit"] = average(intro_limit);
    state.counters["form_to_upload_of_limit"] = average(form_limit);
    state.counters["intro_fade_bytes"] = average(intro_bytes);
    state.counters["form_fade_bytes"] = average(form_bytes);
    state.counters["form_screen_bytes"] = average(form_screen);
    state.counters["upload_screen_bytes"] = average(upload_screen);
    state.counters["answer_bytes"] = average(answer_bytes);
    state.counters["exact"] = average(exact);
    state.counters["intro_frames_seen"] = average(intro_frames);
    state.counters["form_frames_seen"] = average(form_frames);
    state.counters["end_given_back"] = average(given_back);
}

void BM_LinkLocal(benchmark::State& state)
{
    report_link_fades(state, 0, true);
}
BENCHMARK(BM_LinkLocal)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LinkAt128KBps(benchmark::State& state)
{
    report_link_fades(state, 128 * 1024, true);
}
BENCHMARK(BM_LinkAt128KBps)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_LinkAt32KBps(benchmark::State& state)
{
    report_link_fades(state, 32 * 1024, true);
}
BENCHMARK(BM_LinkAt32KBps)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A terminal with xterm's palette, which it lets a program set and ask (exact: every settled
// screen in the PC's colours, as a 24-bit run shows them; end_given_back and break_given_back:
// the terminal's own palette and default colours after the end and after a break in a fade).
void BM_LinkLocalXtermPalette(benchmark::State& state)
{
    report_link_fades(state, 0, true, terminal_kinds::xterm);
}
BENCHMARK(BM_LinkLocalXtermPalette)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LinkAt128KBpsXtermPalette(benchmark::State& state)
{
    report_link_fades(state, 128 * 1024, true, terminal_kinds::xterm);
}
BENCHMARK(BM_LinkAt128KBpsXtermPalette)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_LinkAt32KBpsXtermPalette(benchmark::State& state)
{
    report_link_fades(state, 32 * 1024, true, terminal_kinds::xterm);
}
BENCHMARK(BM_LinkAt32KBpsXtermPalette)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Far applicants: a link of state.range(0) bytes a second (0: no limit) that delays every byte
// by state.range(1) ms each way (25, 75, 150: round trips of 50, 150 and 300 ms), on the cell
// path and to a terminal with xterm's palette.
void BM_LinkDelayed(benchmark::State& state)
{
    report_link_fades(state, static_cast<std::size_t>(state.range(0)), true, std::nullopt,
                      static_cast<int>(state.range(1)));
}
BENCHMARK(BM_LinkDelayed)
    ->ArgsProduct({{0, 128 * 1024, 32 * 1024, 16 * 1024, 9830}, {25, 75, 150}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_LinkDelayedXtermPalette(benchmark::State& state)
{
    report_link_fades(state, static_cast<std::size_t>(state.range(0)), true, terminal_kinds::xterm,
                      static_cast<int>(state.range(1)));
}
BENCHMARK(BM_LinkDelayedXtermPalette)
    ->ArgsProduct({{0, 128 * 1024, 32 * 1024, 16 * 1024, 9830}, {25, 75, 150}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A terminal that never answers: the program must fall back to sending as it can, and the fades
// keep moving (intro_frames_seen: the intro's fade starts 0.3 s after the intro is shown).
void BM_LinkLocalSilentTerminal(benchmark::State& state)
{
    report_link_fades(state, 0, false);
}
BENCHMARK(BM_LinkLocalSilentTerminal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LinkAt128KBpsSilentTerminal(benchmark::State& state)
{
    report_link_fades(state, 128 * 1024, false);
}
BENCHMARK(BM_LinkAt128KBpsSilentTerminal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU time / wall time of the zykeapp process while it waits for a key at the intro, over 3 s,
// from its time on a CPU in /proc/<pid>/schedstat (nanoseconds).
void BM_IdleCpuAtKeyWait(benchmark::State& state)
{
    double ratio = 0, cpu_ns = 0;
    for (auto _ : state) {
        PtyOptions options;
        options.program = bench_zykeapp();
        PtySession app(options);
        if (!app.wait_until(intro_shown, "the intro", 10s)) {
            state.SkipWithError("no intro");
            return;
        }
        app.settle(200ms);
        const Clock::time_point wall_start = Clock::now();
        const std::chrono::nanoseconds cpu_start = app.cpu_time();
        while (Clock::now() - wall_start < 3s) app.pump(50ms);
        const std::chrono::nanoseconds cpu_used = app.cpu_time() - cpu_start;
        const double wall = seconds(Clock::now() - wall_start);
        state.SetIterationTime(wall);
        ratio += std::chrono::duration<double>(cpu_used).count() / wall;
        cpu_ns += static_cast<double>(cpu_used.count());
        app.send("\x03");
        app.wait_exit(5s);
    }
    state.counters["cpu_per_wall"] = benchmark::Counter(ratio, benchmark::Counter::kAvgIterations);
    state.counters["cpu_ns"] = benchmark::Counter(cpu_ns, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleCpuAtKeyWait)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
