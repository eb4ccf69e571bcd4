// The operator's trace of a whole run, read back with zykeread --trace: what was asked and
// answered, the frames, the keys without a character and the end; the applicant's answers only
// when the operator asks for them; and a trace file that cannot be written safely refused before
// the terminal is touched.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/app_screen.h"
#include "support/board.h"

namespace {

// The records of what was read, for a failure's message.
std::string in_lines(const std::string& shown)
{
    std::string lines = "\nread:\n";
    std::size_t at = 0;
    while ((at = shown.find("  in  ", at)) != std::string::npos) {
        const std::size_t end = shown.find('\n', at);
        lines += shown.substr(at, end - at) + "\n";
        at = end;
    }
    return lines;
}

// A run through the form with the handle Raven and an Insert typed in the real name's box, traced
// into run.trace; returns the trace as zykeread --trace prints it.
std::string traced_run(bool keys_in_clear, std::string& raw_trace, mode_t& mode)
{
    PtyOptions options;
    options.environment = {"ZYKEAPP_TRACE=run.trace"};
    if (keys_in_clear) options.environment.push_back("ZYKEAPP_TRACE_KEYS=1");
    PtySession app(options);
    EXPECT_TRUE(app.wait_until([](const VtermScreen& s) { return intro_shown(s) && cursor_at(s, 1, 1); },
                               "the intro", 5s));
    app.send("x");
    EXPECT_TRUE(app.wait_until(
        [](const VtermScreen& s) { return text_at(s, 29, 4, 6) == "Handle" && cursor_at(s, 40, 4); },
        "the form's handle"));
    app.send("Raven\r\x1b[4h\r\r\r\r\r\rN\r\r\r");
    EXPECT_TRUE(app.wait_until(
        [](const VtermScreen& s) {
            return text_at(s, 29, 5, 22) == "That Was The Hard Part" && cursor_at(s, 1, 1);
        },
        "the upload screen"));
    app.send("\r");
    EXPECT_EQ(app.wait_exit(), exited_with(0));
    raw_trace = app.read_file("run.trace");
    struct stat status {};
    EXPECT_EQ(stat((app.directory() + "/run.trace").c_str(), &status), 0);
    mode = status.st_mode & 07777;

    PtyOptions reader;
    reader.program = ZYKEREAD_PROGRAM;
    reader.arguments = {"--trace", "run.trace"};
    reader.working_directory = app.directory();
    // The whole run's trace is far more than a pipe holds.
    reader.standard_output = PtyOptions::Output::file;
    reader.standard_output_file = app.directory() + "/shown.txt";
    PtySession read(reader);
    EXPECT_EQ(read.wait_exit(), exited_with(0)) << read.standard_error();
    return app.read_file("shown.txt");
}

TEST(OperatorTrace, AWholeRunIsRecordedAndTheAnswersAreMasked)
{
    std::string raw;
    mode_t mode = 0;
    const std::string shown = traced_run(false, raw, mode);
    EXPECT_EQ(mode, 0600u);
    for (const char* line : {
             "note  start: the controlling terminal; TERM=xterm-256color COLORTERM=truecolor",
             "note  terminal: 80x50, 24-bit colour, UTF-8 until the terminal answers otherwise",
             "note  asked: the device attributes, then the character set question",
             "note  answer: cursor position 2;2: the character set question: decodes UTF-8",
             "note  pacing: on, the terminal answers the status query",
             "note  frame sent: ",
             "note  key: Ins (0,82)",
             "note  give back: the end of the run, the last frame, the restore",
             "note  end: the application is complete, exit status 0",
         }) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n"
                                                       << shown.substr(0, 4000) << in_lines(shown);
    }
    // The handle typed and echoed never appears; its length does, as five masked bytes before Enter.
    EXPECT_EQ(raw.find("Raven"), std::string::npos);
    EXPECT_NE(shown.find("*****\\r\\e[4h\\r"), std::string::npos) << shown.substr(0, 4000) << in_lines(shown);
}

TEST(OperatorTrace, TheAnswersAreInTheClearOnlyWhenAskedFor)
{
    std::string raw;
    mode_t mode = 0;
    const std::string shown = traced_run(true, raw, mode);
    EXPECT_NE(shown.find("note  trace: typed and drawn text in the clear"), std::string::npos);
    EXPECT_NE(shown.find("Raven\\r\\e[4h\\r"), std::string::npos) << shown.substr(0, 4000) << in_lines(shown);
}

// Each of these is refused with one line and status 1, before anything is sent to the terminal.
TEST(OperatorTrace, ATraceFileThatCannotBeWrittenSafelyIsRefused)
{
    struct Case {
        const char* what;
        const char* name;
        const char* says;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"a symbolic link", "run.trace", "a symbolic link is not followed",
         [](const std::string& path) { ASSERT_EQ(symlink("elsewhere", path.c_str()), 0); }},
        {"a fifo", "run.trace", "No such device or address",
         [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a directory", "run.trace", "Is a directory",
         [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
        {"a file of two names", "run.trace", "a file of more than one name",
         [](const std::string& path) {
             std::ofstream(path + ".first") << "kept";
             ASSERT_EQ(link((path + ".first").c_str(), path.c_str()), 0);
         }},
        {"a missing folder", "missing/run.trace", "No such file or directory", [](const std::string&) {}},
        // Root's run may not take over a file that an account made for it.
        {"another user's file", "run.trace", "owned by another user",
         [](const std::string& path) {
             std::ofstream(path) << "theirs";
             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string_view(c.what) == "another user's file" && geteuid() != 0) continue;  // needs chown
        TemporaryDirectory directory;
        const std::string name = c.name;
        c.make(directory.path() + "/" + name);
        PtyOptions options;
        options.working_directory = directory.path();
        options.environment = {"ZYKEAPP_TRACE=" + name};
        PtySession app(options);
        EXPECT_EQ(app.wait_exit(), exited_with(1));
        EXPECT_EQ(app.standard_error(), "zykeapp: the trace file " + name + ": " + c.says + "\n");
        EXPECT_EQ(app.terminal_output(), "") << "the terminal was touched";
    }
}

TEST(OperatorTrace, AnEarlierTraceIsReplacedAndMadePrivate)
{
    TemporaryDirectory directory;
    const std::string path = directory.path() + "/run.trace";
    std::ofstream(path) << std::string(100000, 'x');
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    PtyOptions options;
    options.working_directory = directory.path();
    options.environment = {"ZYKEAPP_TRACE=run.trace"};
    PtySession app(options);
    ASSERT_TRUE(app.wait_until([](const VtermScreen& s) { return intro_shown(s); }, "the intro", 5s));
    app.send_signal(SIGTERM);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
    const std::string trace = app.read_file("run.trace");
    EXPECT_EQ(trace.substr(0, 12), "ZYKETRACE 1\n");
    EXPECT_EQ(trace.find("xxxx"), std::string::npos) << "the old trace's bytes are still there";
    EXPECT_NE(trace.find("end: SIGTERM, the termination signal, exit status 255"), std::string::npos);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// The trace's last record is the end's note, naming its one cause. Each way a run can end, with
// the trace on: what the operator reads at the bottom of `zykeread --trace`.
std::string last_note_of(const std::string& raw_trace)
{
    // A record's text runs to the end of the file; the note is the last text after "end: ".
    const std::size_t at = raw_trace.rfind("end: ");
    return at == std::string::npos ? "(no end note)\n" + raw_trace.substr(0, 200) : raw_trace.substr(at);
}

struct EndRun {
    ProcessEnd end;
    std::string trace;
};

EndRun traced_on_pty(std::vector<std::string> arguments, const std::function<void(PtySession&)>& act,
                     PtyOptions options = {})
{
    if (!arguments.empty()) options.arguments = std::move(arguments);
    options.environment.push_back("ZYKEAPP_TRACE=run.trace");
    PtySession app(options);
    act(app);
    const ProcessEnd end = app.wait_exit(10s);
    return {end, app.read_file("run.trace")};
}

EndRun traced_socket_door(unsigned minutes_left, const std::function<void(PtySession&)>& act)
{
    TemporaryDirectory folder;
    DropFile drop;
    drop.minutes_left = minutes_left;
    SocketBoard board(folder.path(), drop);
    board.door_environment = {"ZYKEAPP_TRACE=run.trace"};
    PtyOptions caller;
    caller.connect_port = board.port();
    caller.screen_cp437 = true;
    PtySession app(caller);
    if (!board.answer_call()) return {};
    act(app);
    const ProcessEnd end = board.wait_exit(10s);
    std::ifstream file(folder.path() + "/run.trace", std::ios::binary);
    return {end, std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>())};
}

void to_form(PtySession& app)
{
    EXPECT_TRUE(go_to_form(app));
}

// Each cause of an end is a case of its own, so that ctest runs the whole runs side by side.
struct EndCause {
    const char* name;
    std::function<EndRun()> run;
    int status;
    const char* last;
};

const EndCause end_causes[] = {
    {"NormalEnd",
     [] {
         return traced_on_pty({}, [](PtySession& app) {
             to_form(app);
             app.send("Raven\rx\rx\rx\rx\rx\rx\rNx\rx\rx\r");
             EXPECT_TRUE(app.wait_until(upload_shown, "the upload screen"));
             app.send("\r");
         });
     },
     0, "end: the application is complete, exit status 0"},
    {"BreakKey",
     [] { return traced_on_pty({}, [](PtySession& app) { to_form(app), app.send(keys::ctrl_c); }); }, 255,
     "end: the break key (Ctrl-C), exit status 255"},
    {"Sighup",
     [] { return traced_on_pty({}, [](PtySession& app) { to_form(app), app.send_signal(SIGHUP); }); }, 255,
     "end: SIGHUP, the hang-up signal, exit status 255"},
    {"Sigterm",
     [] { return traced_on_pty({}, [](PtySession& app) { to_form(app), app.send_signal(SIGTERM); }); }, 255,
     "end: SIGTERM, the termination signal, exit status 255"},
    {"IdleLimit", [] { return traced_on_pty({"--idle-limit=1"}, to_form); }, 255,
     "end: the idle limit: no key for that long, exit status 255"},
    {"StallLimit",
     [] {
         // A terminal that never reads: full redraws fill the line, then nothing drains.
         return traced_on_pty({"--stall-limit=1"}, [](PtySession& app) {
             EXPECT_TRUE(app.wait_until_idle("the key wait after the intro"));
             for (int redraw = 0; redraw < 40 && app.running(); ++redraw) {
                 app.send_signal(SIGWINCH);
                 std::this_thread::sleep_for(25ms);
             }
             for (int wait = 0; wait < 400 && app.running(); ++wait) std::this_thread::sleep_for(25ms);
         });
     },
     255, "end: the stall limit: the terminal took no output for that long, exit status 255"},
    {"DoorsTime", [] { return traced_socket_door(0, [](PtySession&) {}); }, 255,
     "end: the door's time: the caller's minutes are used up, exit status 255"},
    {"LineClosed",
     [] { return traced_socket_door(60, [](PtySession& app) { to_form(app), app.close_master(); }); }, 255,
     "end: the line closed (end of file, or an error on it), exit status 255"},
};

class OperatorTraceEnd : public testing::TestWithParam<EndCause> {};

TEST_P(OperatorTraceEnd, TheLastLineNamesTheOneCauseOfTheEnd)
{
    const EndCause& c = GetParam();
    const EndRun run = c.run();
    EXPECT_EQ(run.end, exited_with(c.status));
    EXPECT_EQ(last_note_of(run.trace), c.last);
}

INSTANTIATE_TEST_SUITE_P(OperatorTrace, OperatorTraceEnd, testing::ValuesIn(end_causes),
                         [](const testing::TestParamInfo<EndCause>& cause) {
                             return std::string(cause.param.name);
                         });

}  // namespace
