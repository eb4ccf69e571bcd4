// zykeapp as a board's door, with a stand-in board on both kinds of line: Synchronet's native
// door with Standard I/O (a cooked pseudo-terminal, TERM=pc3, no LANG) and a socket door (the
// caller's TCP connection, telnet included). The caller's terminal draws code page 437 and is
// read back through libvterm.

#include <termios.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/app_screen.h"
#include "support/board.h"
#include "support/record_builder.h"
#include "support/terminal_kinds.h"

using namespace std::string_literals;

namespace {

// SyncTERM's answer to the device attributes question: "CTerm", version 1.316.
constexpr std::string_view cterm_device_attributes = "\x1b[=67;84;101;114;109;1;316c";

// The record of the application both lines type (the typed bytes, whatever the line added).
std::string expected_record()
{
    return record_of({
        "Raven\r",
        "Jo\x08hn\r",
        "0163\x00\x4F"s + "2\r",  // SyncTERM's End, ESC [ K: 0, then 79
        "Caf\x82\r",              // é as the CP437 byte the terminal sends
        "Artist\r",
        "Two\r",
        "None\r",
        "N",
        "",
        "",
        "Hi\r",
        "\xff\r",  // CP437's no-break space; on a telnet line, IAC IAC
        "Bye\r",
    });
}

// Types one answer's text key by key, then sends Enter as the line does (one write: a telnet
// client never lets a terminal's answer come between CR and NUL) and waits for the next box.
bool answer_with(PtySession& app, const std::string& text, const std::string& enter, int next_x, int next_y)
{
    app.type(text);
    app.send(enter);
    return app.wait_until(
        [&](const VtermScreen& s) { return cursor_at(s, next_x, next_y); },
        "the cursor on column " + std::to_string(next_x) + ", row " + std::to_string(next_y));
}

// Types the application from the handle to the last comment. `enter` is what the line sends for
// Enter, `no_break_space` how 0xFF reaches the door, `inside_handle` what the line sends in the
// middle of the handle (in one write, as a telnet client sends a command).
void type_application(PtySession& app, const std::string& enter, const std::string& no_break_space,
                      const std::string& inside_handle = "")
{
    app.type("Ra");
    app.send(inside_handle);
    ASSERT_TRUE(answer_with(app, "ven", enter, 40, 6));
    ASSERT_TRUE(answer_with(app, "Jo\x08hn", enter, 40, 8));
    app.type("0163");
    app.send("\x1b[K");
    ASSERT_TRUE(answer_with(app, "2", enter, 40, 10));
    ASSERT_TRUE(answer_with(app, "Caf\x82", enter, 40, 12));
    ASSERT_TRUE(answer_with(app, "Artist", enter, 40, 13));
    ASSERT_TRUE(answer_with(app, "Two", enter, 40, 15));
    ASSERT_TRUE(answer_with(app, "None", enter, 40, 18));
    ASSERT_TRUE(answer(app, "n", 40, 23));
    EXPECT_EQ(text_at(app.screen(), 39, 10, 28), "[Café" + dots(22) + "]") << screen_text(app.screen());
    ASSERT_TRUE(answer_with(app, "Hi", enter, 40, 24));
    app.send(no_break_space);
    ASSERT_TRUE(answer_with(app, "", enter, 40, 25));
    app.type("Bye");
    app.send(enter);
    ASSERT_TRUE(app.wait_until([](const VtermScreen& s) { return upload_shown(s) && cursor_at(s, 1, 1); },
                               "the upload screen"));
}

// Raw CP437 whatever TERM and LANG say: no UTF-8 lead byte, the form's box corners as bytes.
void expect_raw_cp437(const PtySession& app)
{
    const std::string& sent = app.terminal_output();
    EXPECT_EQ(sent.find('\xe2'), std::string::npos) << "UTF-8 was sent";
    EXPECT_NE(sent.find('\xda'), std::string::npos) << "no CP437 corner ┌";
}

bool colour_is_ansi(const TerminalColour& colour)
{
    return colour.index >= 0 && colour.index < 16;
}

std::string read_file(const std::string& folder, const std::string& name)
{
    std::ifstream file(folder + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(StdioDoor, WholeApplicationOnTheBoardsCookedPty)
{
    TemporaryDirectory folder;
    ASSERT_TRUE(write_text_file(folder.path(), "DOOR32.SYS", door32_sys({})));
    PtySession app(synchronet_stdio_door(folder.path()));
    const termios cooked = app.terminal_mode();
    ASSERT_TRUE((cooked.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON) && (cooked.c_iflag & ICRNL) &&
                (cooked.c_oflag & ONLCR))
        << "the board's pty starts cooked";

    ASSERT_TRUE(go_to_form(app));
    EXPECT_TRUE(form_shown(app.screen())) << screen_text(app.screen());
    // libvterm answered the device attributes as a VT100, not a CTerm: 16 colours.
    EXPECT_TRUE(colour_is_ansi(cell_at(app.screen(), 29, 4).foreground)) << "the form is not in 16 colours";
    type_application(app, "\r", "\xff");
    EXPECT_EQ(app.read_file("zyke_app.Rav"), expected_record());

    app.send("\r");
    ASSERT_TRUE(app.wait_until(credits_shown, "the credits"));
    EXPECT_EQ(app.wait_exit(), exited_with(0));
    expect_raw_cp437(app);
    EXPECT_TRUE(same_terminal_mode(app.terminal_mode(), cooked))
        << "found: " << describe(cooked) << "\nleft:  " << describe(app.terminal_mode());
    EXPECT_EQ(app.standard_error(), "");
}

// SyncTERM before CTerm 1.326 answers no palette question, but its device attributes say what it
// is: its palette carries the PC's colours, white included (24-bit white is its "no colour").
TEST(StdioDoor, AnOlderCtermShowsThePCsColoursThroughItsPalette)
{
    TemporaryDirectory folder;
    ASSERT_TRUE(write_text_file(folder.path(), "DOOR32.SYS", door32_sys({})));
    PtyOptions options = synchronet_stdio_door(folder.path());
    options.terminal = terminal_kinds::cterm_old;
    PtySession app(options);
    ASSERT_TRUE(go_to_form(app));
    const TerminalColour dot = cell_at(app.screen(), 40, 4).foreground;
    EXPECT_EQ(dot.index, 15) << "a dot of the handle's box, in the terminal's entry for white";
    EXPECT_EQ((Rgb{dot.red, dot.green, dot.blue}), (Rgb{255, 255, 255}));
    app.close_master();
    EXPECT_EQ(app.wait_exit(), exited_with(255));
}

// The caller drops: the board closes its side of the pty, the kernel sends SIGHUP, and the run
// ends as at any hang-up, leaving the record file as far as it got (empty after the handle).
// Synchronet says comm type 0; ENiGMA½ runs its stdio doors the same way but says comm type 2
// with no handle, and leaves the caller's TERM (often xterm).
TEST(StdioDoor, HangUpEndsTheRunAndLeavesNoProcess)
{
    for (const DropFile& drop : {DropFile{0, -1, 60, 1}, DropFile{2, -1, 60, 1}}) {
        SCOPED_TRACE("comm type " + std::to_string(drop.comm_type));
        TemporaryDirectory folder;
        ASSERT_TRUE(write_text_file(folder.path(), "DOOR32.SYS", door32_sys(drop)));
        PtyOptions options = synchronet_stdio_door(folder.path());
        if (drop.comm_type == 2) options.term = "xterm";
        PtySession app(options);
        ASSERT_TRUE(go_to_form(app));
        ASSERT_TRUE(answer(app, "Raven\r", 40, 6));
        const pid_t pid = app.pid();
        app.close_master();
        EXPECT_EQ(app.wait_exit(), exited_with(255));
        EXPECT_FALSE(process_exists(pid));
        EXPECT_EQ(app.read_file("zyke_app.Rav"), "");
    }
}

// A caller connected to a socket board: the door is started on the accepted connection.
struct SocketCall {
    explicit SocketCall(DropFile drop = {}, bool answer_queries = true, int rows = 50,
                        std::optional<TerminalKind> terminal = std::nullopt)
        : board(folder.path(), drop), app(caller_options(board.port(), answer_queries, rows, terminal))
    {
        started = board.answer_call();
    }
    static PtyOptions caller_options(int port, bool answer_queries, int rows,
                                     std::optional<TerminalKind> terminal)
    {
        PtyOptions options;
        options.rows = rows;
        options.connect_port = port;
        options.screen_cp437 = true;
        options.terminal = terminal;
        if (!answer_queries) options.replies = PtyOptions::Replies::never;
        return options;
    }
    TemporaryDirectory folder;
    SocketBoard board;
    PtySession app;
    bool started = false;
};

// Telnet is in the typed bytes (a terminal type subnegotiation inside the handle, option
// answers, CR NUL and CR LF for Enter, IAC IAC for 0xFF); the record holds the typed bytes alone.
TEST(SocketDoor, WholeApplicationOverTelnet)
{
    SocketCall call({}, true, 50, terminal_kinds::cterm_old);
    ASSERT_TRUE(call.started);
    PtySession& app = call.app;
    // 80x50 because the terminal said so when asked (the cursor at the far corner).
    ASSERT_TRUE(go_to_form(app));
    EXPECT_TRUE(form_shown(app.screen())) << screen_text(app.screen());
    const TerminalColour dot = cell_at(app.screen(), 40, 4).foreground;
    EXPECT_EQ((Rgb{dot.red, dot.green, dot.blue}), (Rgb{255, 255, 255}))
        << "the PC's white in a CTerm's palette";
    type_application(app, "\r\0"s, "\xff\xff", "\xff\xfa\x18\x00SyncTERM\xff\xf0\xff\xfd\x01\xff\xfb\x1f"s);
    EXPECT_EQ(read_file(call.folder.path(), "zyke_app.Rav"), expected_record());
    app.send("\r\n");
    ASSERT_TRUE(app.wait_until(credits_shown, "the credits"));
    EXPECT_EQ(call.board.wait_exit(), exited_with(0));
    app.pump(100ms);
    expect_raw_cp437(app);
    EXPECT_EQ(call.board.standard_error(), "");
}

// Without a size from the terminal a socket is 80x25: the 50-row form shows its part that holds
// the cursor.
TEST(SocketDoor, ASilentTerminalIsTakenAs80x25)
{
    SocketCall call({}, false);
    ASSERT_TRUE(call.started);
    PtySession& app = call.app;
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.send("x");
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) { return text_at(s, 29, 4, 6) == "Handle" && cursor_at(s, 40, 4); },
        "the form's top part"));
    EXPECT_EQ(text_at(app.screen(), 1, 26, 80), std::string(80, ' ')) << screen_text(app.screen());
    EXPECT_TRUE(colour_is_ansi(cell_at(app.screen(), 29, 4).foreground));
    app.close_master();
    EXPECT_EQ(call.board.wait_exit(), exited_with(255));
}

// SyncTERM's status row leaves the host 24 rows of its 80x25 mode (49 of 80x50): the door hides
// it (DECSSDT 0) to have the whole mode, and shows it again at the end. Other terminals, and a
// CTerm whose rows are a whole mode, are left as they are. The test terminal has no status row,
// so it records the two sequences as ones it did not act on.
TEST(SocketDoor, ACtermsStatusRowIsHiddenWhileTheDoorRuns)
{
    struct Case {
        const char* what;
        int rows;
        bool cterm;
        bool hidden;
    };
    const Case cases[] = {
        {"a CTerm in 80x25 with its status row", 24, true, true},
        {"a CTerm in 80x50 with its status row", 49, true, true},
        {"a CTerm without one", 25, true, false},
        {"another terminal of 24 rows", 24, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SocketCall call({}, true, c.rows);
        ASSERT_TRUE(call.started);
        PtySession& app = call.app;
        if (c.cterm) app.send(cterm_device_attributes);
        // Wherever the window puts it: a 24-row terminal that keeps its status row shows a part.
        ASSERT_TRUE(app.wait_until(
            [](const VtermScreen& s) {
                for (const std::string& line : s.lines()) {
                    if (line.find("ZyKE Productions Membership Application") != std::string::npos)
                        return true;
                }
                return false;
            },
            "the intro", 5s));
        app.send("\x03");
        EXPECT_EQ(call.board.wait_exit(), exited_with(255));
        app.pump(100ms);
        std::vector<std::string> status_rows;
        for (const std::string& sequence : app.screen().unhandled()) {
            if (sequence.find("$ ~") != std::string::npos) status_rows.push_back(sequence);
        }
        const std::vector<std::string> hidden_then_shown = {"CSI 0 $ ~", "CSI 1 $ ~"};
        EXPECT_EQ(status_rows, c.hidden ? hidden_then_shown : std::vector<std::string>{});
    }
}

// Ctrl-C on a socket is the break key, as on a terminal: "^C" and status 255.
TEST(SocketDoor, CtrlCIsTheBreakKey)
{
    SocketCall call;
    ASSERT_TRUE(call.started);
    ASSERT_TRUE(go_to_form(call.app));
    call.app.send("\x03");
    EXPECT_EQ(call.board.wait_exit(), exited_with(255));
    call.app.pump(100ms);
    EXPECT_EQ(text_at(call.app.screen(), 40, 4, 2), "^C") << screen_text(call.app.screen());
}

TEST(SocketDoor, HangUpEndsTheRunAndLeavesNoProcess)
{
    SocketCall call;
    ASSERT_TRUE(call.started);
    ASSERT_TRUE(go_to_form(call.app));
    ASSERT_TRUE(answer(call.app, "Raven\r", 40, 6));
    const pid_t pid = call.board.pid();
    call.app.close_master();
    EXPECT_EQ(call.board.wait_exit(), exited_with(255));
    EXPECT_FALSE(process_exists(pid));
    EXPECT_EQ(read_file(call.folder.path(), "zyke_app.Rav"), "");
}

// No minutes left: the caller is told, and the run ends as at a hang-up.
TEST(SocketDoor, TimeIsUp)
{
    DropFile drop;
    drop.minutes_left = 0;
    SocketCall call(drop);
    ASSERT_TRUE(call.started);
    EXPECT_EQ(call.board.wait_exit(), exited_with(255));
    call.app.pump(100ms);
    const VtermScreen& screen = call.app.screen();
    // Below the last row the terminal is known to have (at once, it may not have said its size).
    const int row = screen.cursor_row();  // 0-based: the line above is the message's
    ASSERT_GE(row, 1) << screen_text(screen);
    EXPECT_EQ(screen.lines()[static_cast<std::size_t>(row - 1)], "Time is up." + std::string(69, ' '))
        << screen_text(screen);
    EXPECT_EQ(screen.cursor_column(), 0);
    EXPECT_TRUE(screen.cursor_visible());
}

}  // namespace
