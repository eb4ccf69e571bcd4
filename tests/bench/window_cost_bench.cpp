// What a whole application costs for the window's size, as a remote client sets it: the same
// application typed field by field, from the start to the end of the run, in a window of 80x50,
// in one that claims 270x50 (a web page's terminal widened to the window) or 65535x65535, and with a storm of
// 1000 resizes (one every 2 ms from the form on) in either. The terminal's screen is 80x50 in every run; only
// the size the pseudo-terminal says changes. For each run:
//   bytes        what the terminal read over the whole run
//   cpu_seconds  the program's CPU time (user and system)
//   resizes      the window changes sent
//   bytes_ratio, cpu_ratio   against the 80x50 run without resizes (measured once, first)
// Run with the program to measure in $ZYKEAPP (default: the zykeapp of this build tree). With
// ZYKE_BENCH_SSH_CONFIG naming an ssh client configuration whose host zyke-trial is a server (as
// tests/remote/sshd_up.sh writes one), each run goes through `ssh -tt zyke-trial`, so that the size
// is a client's claim that sshd passes on; cpu_seconds is then the ssh client's.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/bench_program.h"
#include "support/pty_session.h"

namespace {

using namespace std::chrono_literals;

bool cursor_at(const VtermScreen& s, int x, int y)
{
    return s.cursor_visible() && s.cursor_row() == y - 1 && s.cursor_column() == x - 1;
}

double children_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct RunCost {
    std::string error;
    double bytes = 0;
    double cpu_seconds = 0;
    int resizes = 0;
};

// The answers and, after each, where the cursor waits for the next.
struct Answer {
    const char* keys;
    int next_x, next_y;
};
constexpr Answer answers[] = {{"Raven\r", 40, 6},   {"John\r", 40, 8},    {"01632 960123\r", 40, 10},
                              {"Leeds\r", 40, 12},  {"Artist\r", 40, 13}, {"Two\r", 40, 15},
                              {"Nobody\r", 40, 18}, {"n", 40, 23},        {"Hi\r", 40, 24},
                              {"\r", 40, 25}};

RunCost run_application(int claimed_rows, int claimed_columns, bool storm)
{
    RunCost cost;
    const double cpu_before = children_cpu_seconds();
    {
        PtyOptions options;
        options.program = bench_zykeapp();
        if (const char* config = std::getenv("ZYKE_BENCH_SSH_CONFIG")) {
            options.arguments = {"-F", config, "-tt", "zyke-trial",
                                 "cd \"$(mktemp -d)\" && exec " + options.program};
            options.program = "/usr/bin/ssh";
            options.standard_output = PtyOptions::Output::terminal;  // where ssh writes the screen
        }
        options.claimed_rows = claimed_rows;
        options.claimed_columns = claimed_columns;
        PtySession app(options);
        if (!app.wait_until([](const VtermScreen& s) { return bench_cell_text(s, 21, 19, 4) == "ZyKE"; },
                            "the intro", 10s)) {
            cost.error = "no intro";
            return cost;
        }
        app.send("x");
        if (!app.wait_until([](const VtermScreen& s) { return cursor_at(s, 40, 4); }, "the form", 10s)) {
            cost.error = "no form";
            return cost;
        }
        std::atomic<bool> stop{false};
        std::atomic<int> resizes{0};
        std::thread storming;
        if (storm) {
            const int rows = claimed_rows != 0 ? claimed_rows : 50;
            const int columns = claimed_columns != 0 ? claimed_columns : 80;
            storming = std::thread([&, rows, columns] {
                for (int resize = 0; resize < 1000 && !stop; ++resize) {
                    // Between the window's own size and one a row and a column larger.
                    app.claim_size(rows - (resize % 2 == 0 ? 0 : 1) + 1,
                                   columns - (resize % 2 == 0 ? 0 : 1) + 1);
                    ++resizes;
                    std::this_thread::sleep_for(2ms);
                }
                app.claim_size(rows, columns);
            });
        }
        bool typed = true;
        for (const Answer& answer : answers) {
            app.type(answer.keys);
            typed =
                typed && app.wait_until(
                             [&](const VtermScreen& s) { return cursor_at(s, answer.next_x, answer.next_y); },
                             "the next question", 10s);
        }
        app.type("Bye\r");
        typed = typed && app.wait_until(
                             [](const VtermScreen& s) {
                                 return bench_cell_text(s, 29, 5, 22) == "That Was The Hard Part";
                             },
                             "the upload screen", 10s);
        stop = true;
        if (storming.joinable()) storming.join();
        cost.resizes = resizes;
        if (!typed) {
            cost.error = "the application did not go through";
            return cost;
        }
        app.settle(200ms);
        app.send("\r");
        const ProcessEnd end = app.wait_exit(10s);
        if (!end.exited || end.status != 0) {
            cost.error = "the run did not end with status 0";
            return cost;
        }
        cost.bytes = static_cast<double>(app.terminal_output().size());
    }
    cost.cpu_seconds = children_cpu_seconds() - cpu_before;
    return cost;
}

void report(benchmark::State& state, int claimed_rows, int claimed_columns, bool storm)
{
    static const RunCost reference = run_application(0, 0, false);
    if (!reference.error.empty()) {
        state.SkipWithError(("the 80x50 reference run: " + reference.error).c_str());
        return;
    }
    double bytes = 0, cpu = 0, resizes = 0;
    for (auto _ : state) {
        const RunCost cost = run_application(claimed_rows, claimed_columns, storm);
        if (!cost.error.empty()) {
            state.SkipWithError(cost.error.c_str());
            return;
        }
        state.SetIterationTime(cost.cpu_seconds);
        bytes += cost.bytes;
        cpu += cost.cpu_seconds;
        resizes += cost.resizes;
    }
    const auto average = [](double sum) {
        return benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
    };
    const double iterations = static_cast<double>(state.iterations());
    state.counters["bytes"] = average(bytes);
    state.counters["cpu_seconds"] = average(cpu);
    state.counters["resizes"] = average(resizes);
    state.counters["bytes_ratio"] = bytes / iterations / reference.bytes;
    state.counters["cpu_ratio"] = cpu / iterations / reference.cpu_seconds;
    state.counters["reference_bytes"] = reference.bytes;
    state.counters["reference_cpu_seconds"] = reference.cpu_seconds;
}

void BM_Window80x50(benchmark::State& state)
{
    report(state, 0, 0, false);
}
BENCHMARK(BM_Window80x50)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Window65535x65535(benchmark::State& state)
{
    report(state, 65535, 65535, false);
}
BENCHMARK(BM_Window65535x65535)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The web page's terminal as it was before the page kept it at 80 columns: 270x50.
void BM_Window270x50(benchmark::State& state)
{
    report(state, 50, 270, false);
}
BENCHMARK(BM_Window270x50)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Window80x50ResizeStorm(benchmark::State& state)
{
    report(state, 0, 0, true);
}
BENCHMARK(BM_Window80x50ResizeStorm)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_Window65535x65535ResizeStorm(benchmark::State& state)
{
    report(state, 65534, 65534, true);
}
BENCHMARK(BM_Window65535x65535ResizeStorm)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
