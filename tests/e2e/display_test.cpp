// How the emulated display reaches the terminal: fades step by step, colour depths, the 8-bit
// form of the glyphs, a terminal smaller than the screen, and typed bytes that must never act on
// the terminal.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/app_screen.h"

namespace {

int dac_shown(int component)
{
    return (component * 255 + 31) / 63;  // round(c * 255 / 63)
}

// The intro's white text steps down one DAC step a frame towards black; the form then comes up
// at full brightness at once, with no fade-in.
TEST(Display, FadeStepsTheColoursDownAndTheNextScreenComesUpAtOnce)
{
    PtySession app;
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.settle();
    ASSERT_TRUE(rgb_is(cell_at(app.screen(), 21, 19).foreground, 255, 255, 255));  // "Z", white
    ASSERT_TRUE(rgb_is(cell_at(app.screen(), 1, 1).background, 170, 170, 170));    // the bar, light grey

    std::vector<TerminalColour> white_text;
    std::vector<TerminalColour> grey_bar;
    bool form_came = false;
    TerminalColour form_corner;
    app.on_output([&] {
        const VtermScreen& s = app.screen();
        if (form_came) return;
        if (text_at(s, 1, 1, 1) == "┌") {
            form_came = true;
            form_corner = cell_at(s, 1, 1).foreground;
            return;
        }
        if (text_at(s, 21, 19, 1) != "Z" || text_at(s, 1, 1, 1) != "▌") return;  // the form's redraw begun
        white_text.push_back(cell_at(s, 21, 19).foreground);
        grey_bar.push_back(cell_at(s, 1, 1).background);
    });
    app.send(" ");
    ASSERT_TRUE(app.wait_until(form_waits_on_handle, "the form", 3s));
    app.on_output(nullptr);

    EXPECT_TRUE(rgb_is(form_corner, 255, 255, 255)) << "the form's first frame is not at full brightness";
    ASSERT_FALSE(white_text.empty());
    // White is black after step 63, and the form follows that frame at once, perhaps in the same
    // read: the last level seen is black or one step above it.
    EXPECT_LE(white_text.back().red, dac_shown(1)) << "the fade stopped short of black";

    // Every level seen is a DAC step, grey stays grey, and it only ever goes down.
    std::set<int> levels;
    int previous = 255;
    for (const TerminalColour& colour : white_text) {
        EXPECT_EQ(colour.index, -1);
        EXPECT_TRUE(colour.red == colour.green && colour.green == colour.blue);
        EXPECT_LE(colour.red, previous);
        previous = colour.red;
        levels.insert(colour.red);
    }
    for (const int level : levels) {
        bool is_step = false;
        for (int c = 0; c <= 63; ++c) is_step = is_step || dac_shown(c) == level;
        EXPECT_TRUE(is_step) << level << " is not a DAC level";
    }
    // One step a frame: white (63) passes through most of its 63 lower levels on a local pty.
    EXPECT_GE(levels.size(), 32u) << "the fade jumped instead of stepping";
    // Light grey (42) is black 21 steps before white is: all components fall by one a step.
    std::size_t grey_black = 0;
    while (grey_black < grey_bar.size() && !rgb_is(grey_bar[grey_black], 0, 0, 0)) ++grey_black;
    ASSERT_LT(grey_black, grey_bar.size()) << "the light grey never reached black";
    // (A read may end inside a frame, after row 1 and before row 19: then white is a step behind.)
    const int white_then = white_text[grey_black].red;
    EXPECT_TRUE(white_then == dac_shown(21) || white_then == dac_shown(22)) << white_then;
}

// Typed bytes are stored and shown as glyphs; none of them reaches the terminal as a control.
TEST(Display, EscapeSequencesTypedIntoAFieldNeverActOnTheTerminal)
{
    PtySession app;
    ASSERT_TRUE(go_to_form(app));

    // A whole sequence the key parser does not know gives no key at all.
    app.send("\x1b[2J");
    app.settle(100ms);
    EXPECT_TRUE(form_waits_on_handle(app.screen())) << screen_text(app.screen());
    EXPECT_EQ(text_at(app.screen(), 40, 4, 1), "·");

    // Escape alone, then the rest typed: Escape, "[", "H" are keys, shown as ← [ H.
    app.send(keys::escape);
    app.settle(100ms);
    app.type("[H");
    ASSERT_TRUE(
        app.wait_until([](const VtermScreen& s) { return cursor_at(s, 43, 4); }, "three keys in the handle"));
    EXPECT_EQ(text_at(app.screen(), 40, 4, 4), "←[H·");
    EXPECT_TRUE(form_shown(app.screen())) << screen_text(app.screen());

    app.send(keys::enter);
    ASSERT_TRUE(
        app.wait_until([](const VtermScreen& s) { return cursor_at(s, 40, 6); }, "the second question"));
    EXPECT_EQ(app.directory_entries(), std::vector<std::string>{"zyke_app.\x1b[H"});
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
}

// The colour depth follows COLORTERM and terminfo; libvterm reports indexed colours as indexes.
struct DepthCase {
    const char* name;
    const char* term;
    const char* colorterm;
    // The expected colours of the intro's white, light grey, dark grey and light blue text and its
    // black background: xterm indexes, or -1 for 24-bit.
    int white, light_grey, dark_grey, light_blue, black;
    friend void PrintTo(const DepthCase& c, std::ostream* out)
    {
        *out << c.name;
    }
};

class ColourDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(ColourDepth, IntroInTheTerminalsColours)
{
    PtyOptions options;
    options.term = GetParam().term;
    options.colorterm = GetParam().colorterm;
    PtySession app(options);
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.settle();
    const VtermScreen& screen = app.screen();
    const DepthCase& want = GetParam();
    struct Sample {
        const char* what;
        TerminalColour colour;
        int index;
        int grey;  // the 24-bit value for the 24-bit case
    };
    const Sample samples[] = {
        {"white Z (21, 19)", cell_at(screen, 21, 19).foreground, want.white, 255},
        {"light grey y (22, 19)", cell_at(screen, 22, 19).foreground, want.light_grey, 170},
        {"dark grey K (23, 19)", cell_at(screen, 23, 19).foreground, want.dark_grey, 85},
        {"black background (21, 19)", cell_at(screen, 21, 19).background, want.black, 0},
    };
    for (const Sample& sample : samples) {
        if (want.white < 0) {
            EXPECT_TRUE(rgb_is(sample.colour, sample.grey, sample.grey, sample.grey)) << sample.what;
        } else {
            EXPECT_EQ(sample.colour.index, sample.index) << sample.what;
        }
    }
    const TerminalColour blue = cell_at(screen, 13, 16).foreground;  // "P" of the spaced word
    if (want.white < 0) {
        EXPECT_TRUE(rgb_is(blue, 85, 85, 255));
    } else {
        EXPECT_EQ(blue.index, want.light_blue);
    }
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ColourDepth,
    testing::Values(DepthCase{"TrueColour", "xterm-256color", "truecolor", -1, -1, -1, -1, -1},
                    // The 6x6x6 cube's white and blue, the grey ramp's 168 and 88, the cube's black.
                    DepthCase{"Indexed256", "xterm-256color", "", 231, 248, 240, 63, 16},
                    // terminfo gives xterm 8 colours: the 16 ANSI ones, bright by index.
                    DepthCase{"Ansi16", "xterm", "", 15, 7, 8, 12, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// LANG=C: the glyphs go out as raw CP437 bytes, to an 8-bit terminal. The ASCII texts are intact,
// and no byte, typed or drawn, acts as a control: C0 and DEL go out as blanks, 0x80-0x9F (C1 on
// an 8-bit terminal) as plain letters.
TEST(Display, RawCp437ForANonUtf8Locale)
{
    PtyOptions options;
    options.lang = "C";
    options.screen_utf8 = false;
    PtySession app(options);
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) {
            return text_at(s, 21, 19, 39) == "ZyKE Productions Membership Application" && cursor_at(s, 1, 1);
        },
        "the intro's title", 5s));
    app.settle();
    EXPECT_EQ(app.terminal_output().find("\xe2"), std::string::npos) << "UTF-8 was sent";
    EXPECT_NE(app.terminal_output().find('\xdd'), std::string::npos) << "no raw CP437 half block";
    app.send("x");
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) { return text_at(s, 29, 4, 6) == "Handle" && cursor_at(s, 40, 4); },
        "the form's handle"));
    const std::string form_row_23 = text_at(app.screen(), 1, 23, 80);
    const std::string form_row_50 = text_at(app.screen(), 1, 50, 80);

    // Escape alone, "[2J", Tab, and "¢" as the 8-bit terminal types it (CP437 0x9B: CSI on an
    // 8-bit terminal) then "2J".
    app.send(keys::escape);
    app.settle(100ms);
    app.type(
        "[2J\t\x9b"
        "2J");
    ASSERT_TRUE(
        app.wait_until([](const VtermScreen& s) { return cursor_at(s, 48, 4); }, "eight keys in the handle"));
    EXPECT_EQ(text_at(app.screen(), 40, 4, 8), " [2J c2J");
    EXPECT_EQ(text_at(app.screen(), 1, 23, 80), form_row_23) << screen_text(app.screen());
    EXPECT_EQ(text_at(app.screen(), 1, 50, 80), form_row_50) << screen_text(app.screen());
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
}

// An 80x25 terminal shows the 50-row form's part that holds the cursor above the notice on its
// last row: rows 1-24 while the fields are answered, and two rows further down once a line feed
// takes the cursor to row 26.
TEST(Display, SmallTerminalShowsThePartHoldingTheCursor)
{
    PtyOptions options;
    options.rows = 25;
    PtySession app(options);
    ASSERT_TRUE(app.wait_until(intro_shown, "the intro", 5s));
    app.send("x");
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) {
            return text_at(s, 1, 1, 1) == "┌" && text_at(s, 29, 4, 6) == "Handle" && cursor_at(s, 40, 4);
        },
        "the form's top part"));
    EXPECT_EQ(text_at(app.screen(), 17, 23, 18), "Any Other Comments");
    EXPECT_EQ(text_at(app.screen(), 1, 25, 80),
              "                 Make the window 80×50 to see the whole screen                  ");

    for (const char* answer : {"a\r", "b\r", "c\r", "d\r", "e\r", "f\r", "g\r"}) app.type(answer);
    app.type("n");
    for (const char* answer : {"h\r", "i\r"}) app.type(answer);
    app.type("j\n");  // a line feed: the cursor goes one row down, to row 26
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) { return cursor_at(s, 41, 24) && text_at(s, 29, 2, 6) == "Handle"; },
        "the cursor on the row above the notice, the form's row 26"));
    const VtermScreen& screen = app.screen();
    EXPECT_EQ(text_at(screen, 29, 2, 6), "Handle") << screen_text(screen);
    EXPECT_EQ(text_at(screen, 39, 23, 4), "[j··") << screen_text(screen);
    EXPECT_EQ(text_at(screen, 18, 25, 15), "Make the window") << screen_text(screen);
    app.send(keys::ctrl_c);
    EXPECT_EQ(app.wait_exit(), exited_with(255));
}

}  // namespace
