// The terminal's own palette carrying the PC's colours: whole runs on terminals that take palette
// sets (and on ones that only say they do), every screen compared cell by cell with the same run
// drawn in 24-bit colour, and the terminal's palette, default colours and cursor shape as they
// were after every kind of end.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "support/app_screen.h"

namespace {

// A cell as the user sees it: its glyph and the colours it shows (through the palette entry as
// it is now, for an indexed colour).
std::string shown(const TerminalCell& cell)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %02x%02x%02x/%02x%02x%02x%s", cell.text.c_str(), cell.foreground.red,
                  cell.foreground.green, cell.foreground.blue, cell.background.red, cell.background.green,
                  cell.background.blue, cell.blink ? " blink" : "");
    return text;
}

// Every cell of the rows, row by row, so that a failure names the row.
std::vector<std::string> picture(const VtermScreen& screen, int rows)
{
    std::vector<std::string> lines;
    for (int y = 0; y < rows; ++y) {
        std::string line = "row " + std::to_string(y + 1) + ":";
        for (int x = 0; x < 80; ++x) line += " [" + shown(screen.cell(y, x)) + "]";
        lines.push_back(line);
    }
    return lines;
}

struct Pictures {
    std::vector<std::string> intro, form, upload, credits;
    TerminalColour form_dot;  // how a dot of the handle's box was given
    int palette_sets_at_form = 0;
    Rgb default_background;  // the terminal's own, during the form
    int palette_sets_at_end = 0;
};

// A whole application: the intro, the form, the upload screen and the credits, each as it
// settles.
Pictures whole_application(PtySession& app)
{
    Pictures pictures;
    EXPECT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.settle();
    pictures.intro = picture(app.screen(), 25);
    app.send("x");
    EXPECT_TRUE(app.wait_until(form_waits_on_handle, "the form"));
    app.settle();
    pictures.form = picture(app.screen(), 50);
    pictures.form_dot = cell_at(app.screen(), 41, 4).foreground;
    pictures.palette_sets_at_form = app.screen().palette_sets();
    pictures.default_background = app.screen().default_background();
    const struct {
        const char* keys;
        int x, y;
    } fields[] = {{"Raven\r", 40, 6},   {"John\r", 40, 8}, {"0163\r", 40, 10}, {"Leeds\r", 40, 12},
                  {"Artist\r", 40, 13}, {"Two\r", 40, 15}, {"None\r", 40, 18}, {"n", 40, 23},
                  {"Hi\r", 40, 24},     {"\r", 40, 25}};
    for (const auto& field : fields) EXPECT_TRUE(answer(app, field.keys, field.x, field.y));
    app.type("Bye\r");
    EXPECT_TRUE(app.wait_until([](const VtermScreen& s) { return upload_shown(s) && cursor_at(s, 1, 1); },
                               "the upload screen"));
    app.settle();
    pictures.upload = picture(app.screen(), 25);
    app.send("\r");
    EXPECT_EQ(app.wait_exit(), exited_with(0));
    pictures.credits = picture(app.screen(), 50);
    pictures.palette_sets_at_end = app.screen().palette_sets();
    return pictures;
}

// The same picture with 24-bit white as a CTerm terminal is sent it (its pure white is "no
// colour"): 255;255;254.
std::vector<std::string> cterm_white(std::vector<std::string> lines)
{
    for (std::string& line : lines) {
        for (std::size_t at = line.find("ffffff/"); at != std::string::npos; at = line.find("ffffff/", at))
            line.replace(at, 6, "fffffe");
        for (std::size_t at = line.find("/ffffff"); at != std::string::npos; at = line.find("/ffffff", at))
            line.replace(at + 1, 6, "fffffe");
    }
    return lines;
}

void expect_same_pictures(const Pictures& got, const Pictures& want, bool cterm)
{
    EXPECT_EQ(got.intro, want.intro) << "the intro";
    EXPECT_EQ(got.form, want.form) << "the form";
    EXPECT_EQ(got.upload, want.upload) << "the upload screen";
    // The credits come after the palette is back, in the depth found at start (24-bit here).
    EXPECT_EQ(got.credits, cterm ? cterm_white(want.credits) : want.credits) << "the credits";
}

// The same run drawn cell by cell in 24-bit colour, on libvterm as it is: run beside the run it
// is compared with, on a pseudo-terminal of its own.
std::future<Pictures> cell_path_run()
{
    return std::async(std::launch::async, [] {
        PtySession app;
        return whole_application(app);
    });
}

// A kind's name as a test's name: its letters and digits, the rest as '_'.
std::string kind_name(const TerminalKind& kind)
{
    std::string name;
    for (const char c : kind.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::string kind_param_name(const testing::TestParamInfo<const TerminalKind*>& kind)
{
    return kind_name(*kind.param);
}

// Each kind of terminal is a case of its own, so that the whole runs go side by side.
class PalettePath : public testing::TestWithParam<const TerminalKind*> {};

TEST_P(PalettePath, AWholeApplicationShowsThePCsColoursAndGivesThemBack)
{
    const TerminalKind& kind = *GetParam();
    PtyOptions options;
    options.terminal = kind;
    std::future<Pictures> cell_path = cell_path_run();
    PtySession app(options);
    const Pictures pictures = whole_application(app);
    EXPECT_GE(pictures.form_dot.index, 0) << "the form is not drawn in the terminal's palette";
    EXPECT_GT(pictures.palette_sets_at_form, 0);
    const bool cterm = kind.name.starts_with("CTerm");
    expect_same_pictures(pictures, cell_path.get(), cterm);
    if (kind.takes_default_colours) {
        EXPECT_EQ(pictures.default_background, kind.background) << "the default colours changed for the run";
    }
    EXPECT_EQ(colours_not_given_back(app.screen()), "");
    if (kind.answers_cursor_shape) {
        EXPECT_EQ(app.screen().cursor_shape(), CursorShape{});
    }
}

INSTANTIATE_TEST_SUITE_P(Palette, PalettePath,
                         testing::Values(&terminal_kinds::xterm, &terminal_kinds::putty,
                                         &terminal_kinds::cterm_1326),
                         kind_param_name);

// Konsole answers the questions and ignores the sets; tmux answers without the entry's number;
// the silent one answers nothing.
class WithoutAWorkingPalette : public testing::TestWithParam<const TerminalKind*> {};

TEST_P(WithoutAWorkingPalette, TheTerminalKeepsTheCells)
{
    PtyOptions options;
    options.terminal = *GetParam();
    std::future<Pictures> cell_path = cell_path_run();
    PtySession app(options);
    const Pictures pictures = whole_application(app);
    EXPECT_LT(pictures.form_dot.index, 0) << "the form is not in 24-bit cells";
    EXPECT_EQ(pictures.palette_sets_at_end, 0) << "a palette that does not work was set";
    EXPECT_EQ(pictures.form, cell_path.get().form);
    EXPECT_EQ(colours_not_given_back(app.screen()), "");
}

INSTANTIATE_TEST_SUITE_P(Palette, WithoutAWorkingPalette,
                         testing::Values(&terminal_kinds::konsole, &terminal_kinds::tmux,
                                         &terminal_kinds::silent),
                         kind_param_name);

// A terminal that repaints the whole screen for a palette change, 140 ms a frame, on a local
// link: timed on its first fade frames, it gets the cells for the rest of the run, the same
// pictures, and its own entries back. Without the repaint's cost the same terminal stays on the
// palette path.
class PaletteRepaint : public testing::TestWithParam<int> {};

TEST_P(PaletteRepaint, ATerminalSlowToRepaintItsPaletteFallsBackToTheCells)
{
    const int repaint_ms = GetParam();
    PtyOptions options;
    options.terminal = terminal_kinds::urxvt;
    std::future<Pictures> cell_path = cell_path_run();
    PtySession app(options);
    app.screen().set_palette_repaint(std::chrono::milliseconds(repaint_ms));
    const Pictures pictures = whole_application(app);
    // More than the read-back's one: the intro's fade went out as palette frames.
    EXPECT_GT(pictures.palette_sets_at_form, 16) << "never on the palette path";
    if (repaint_ms != 0) {
        EXPECT_LT(pictures.form_dot.index, 0) << "the form is not in 24-bit cells";
    } else {
        EXPECT_GE(pictures.form_dot.index, 0) << "the form is not in the terminal's palette";
    }
    const Pictures cells = cell_path.get();
    EXPECT_EQ(pictures.form, cells.form);
    EXPECT_EQ(pictures.upload, cells.upload);
    EXPECT_EQ(colours_not_given_back(app.screen()), "");
}

INSTANTIATE_TEST_SUITE_P(Palette, PaletteRepaint, testing::Values(140, 0),
                         [](const testing::TestParamInfo<int>& repaint) {
                             return "urxvt_repaint_" + std::to_string(repaint.param) + "ms";
                         });

// Every end gives the terminal's palette back (on xterm): the break inside the fade after the
// intro or on the form, a hang-up or SIGTERM on the form, a fatal signal, an error stop (a
// directory where the record file goes). Each end is a case of its own.
PtyOptions on_xterm()
{
    PtyOptions options;
    options.terminal = terminal_kinds::xterm;
    return options;
}

void break_inside_a_fade()
{
    PtySession app(on_xterm());
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.settle();
    app.send("x");
    app.settle(20ms, 200ms);
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
    EXPECT_EQ(colours_not_given_back(app.screen()), "");
    EXPECT_EQ(app.screen().cursor_shape(), CursorShape{});
}

void break_on_the_form()
{
    PtySession app(on_xterm());
    ASSERT_TRUE(go_to_form(app));
    app.settle();
    const TerminalCell bracket = cell_at(app.screen(), 39, 4);
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
    EXPECT_EQ(colours_not_given_back(app.screen()), "");
    // The form stays as it was shown, now in 24-bit cells.
    EXPECT_EQ(shown(cell_at(app.screen(), 39, 4)), shown(bracket));
    EXPECT_LT(cell_at(app.screen(), 39, 4).foreground.index, 0);
}

void signal_on_the_form(int signal)
{
    PtySession app(on_xterm());
    ASSERT_TRUE(go_to_form(app));
    app.settle();
    app.send_signal(signal);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
    EXPECT_EQ(colours_not_given_back(app.screen()), "");
}

void fatal_signal_on_the_form()
{
    PtySession app(on_xterm());
    ASSERT_TRUE(go_to_form(app));
    app.settle();
    app.send_signal(SIGSEGV);
    EXPECT_EQ(app.wait_exit().signal, SIGSEGV);
    EXPECT_EQ(colours_not_given_back(app.screen()), "");
    EXPECT_EQ(app.screen().cursor_shape(), CursorShape{});
}

void error_stop()
{
    TemporaryDirectory directory;
    ASSERT_EQ(mkdir((directory.path() + "/zyke_app.___").c_str(), 0755), 0);
    PtyOptions options = on_xterm();
    options.working_directory = directory.path();
    PtySession app(options);
    ASSERT_TRUE(go_to_form(app));
    app.type("\r");
    EXPECT_EQ(app.wait_exit(), exited_with(5));
    EXPECT_EQ(colours_not_given_back(app.screen()), "");
}

struct EndCase {
    const char* name;
    void (*run)();
};

class PaletteEnd : public testing::TestWithParam<EndCase> {};

TEST_P(PaletteEnd, GivesThePaletteBack)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Palette, PaletteEnd,
                         testing::Values(EndCase{"BreakInsideAFade", break_inside_a_fade},
                                         EndCase{"BreakOnTheForm", break_on_the_form},
                                         EndCase{"HangUp", [] { signal_on_the_form(SIGHUP); }},
                                         EndCase{"Sigterm", [] { signal_on_the_form(SIGTERM); }},
                                         EndCase{"FatalSignal", fatal_signal_on_the_form},
                                         EndCase{"ErrorStop", error_stop}),
                         [](const testing::TestParamInfo<EndCase>& end) {
                             return std::string(end.param.name);
                         });

// The line zykeapp(1) gives for mending what a dropped link leaves.
constexpr char mending_line[] =
    "\x1b[m\x1b[?25h\x1b[?7h\x1b[0 "
    "q\x1b[?12l\x1b]104\x1b\\\x1b]R\x1b\\\x1b]110\x1b\\\x1b]111\x1b\\\x1b]112\x1b\\";

// A link dropped inside a fade (the program killed, so that nothing more reaches the terminal)
// leaves only what the screen needs while it waits: on the palette path the palette at the fade's
// step, and the PC's cursor. Wrapping and the default colours are the terminal's own, on either
// path; the manual's line mends the rest.
TEST(Palette, ADroppedLinkLeavesOnlyThePaletteStepAndThePCsCursor)
{
    for (const bool palette_path : {true, false}) {
        SCOPED_TRACE(palette_path ? "xterm, the palette path" : "libvterm, the cells");
        PtyOptions options;
        if (palette_path) options.terminal = terminal_kinds::xterm;
        PtySession app(options);
        ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
        app.settle();
        app.send("x");
        app.settle(20ms, 200ms);
        app.send_signal(SIGKILL);
        EXPECT_EQ(app.wait_exit().signal, SIGKILL);
        app.settle();
        VtermScreen& screen = app.screen();
        EXPECT_TRUE(screen.autowrap());
        EXPECT_TRUE(pc_cursor_shape(screen));
        if (palette_path) {
            EXPECT_EQ(screen.default_foreground(), terminal_kinds::xterm.foreground);
            EXPECT_EQ(screen.default_background(), terminal_kinds::xterm.background);
            EXPECT_NE(colours_not_given_back(screen), "") << "the palette is at a fade's step";
        }
        screen.feed(mending_line);
        EXPECT_EQ(colours_not_given_back(screen), "");
        // DECSCUSR 0 and blinking off: the steady block that xterm starts with.
        EXPECT_EQ(screen.cursor_shape(), (CursorShape{CursorShape::Form::block, false}));
        EXPECT_TRUE(screen.cursor_visible());
    }
}

// A suspend gives the colours back to the shell; the continue takes the palette again and shows
// the form as it was, in the PC's colours (the default colours stay the terminal's own).
TEST(Palette, SuspendGivesTheColoursBackAndContinueTakesThemAgain)
{
    PtyOptions options;
    options.terminal = terminal_kinds::xterm;
    PtySession app(options);
    ASSERT_TRUE(go_to_form(app));
    app.settle();
    const std::vector<std::string> before = picture(app.screen(), 50);

    app.send_signal(SIGTSTP);
    ASSERT_TRUE(app.wait_until_stopped());
    app.settle();
    EXPECT_EQ(colours_not_given_back(app.screen()), "");

    app.send_signal(SIGCONT);
    ASSERT_TRUE(app.wait_until([&](const VtermScreen& s) { return picture(s, 50) == before; },
                               "the form as it was, in the PC's colours"));
    EXPECT_EQ(app.screen().default_background(), terminal_kinds::xterm.background)
        << "the default colours taken";
    EXPECT_GE(cell_at(app.screen(), 41, 4).foreground.index, 0) << "not on the palette again";
}

}  // namespace
