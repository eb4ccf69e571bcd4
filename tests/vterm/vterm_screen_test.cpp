#include "support/vterm_screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The pty hands the terminal whatever read() returned, so a character may come in two pieces.
TEST(VtermScreen, CharacterSplitAcrossTwoPiecesIsDrawnWhole)
{
    VtermScreen screen(2, 10);
    screen.feed("ab\xC2");
    screen.feed(
        "\xB7"
        "c\xE2\x96");
    screen.feed("\x88");
    EXPECT_EQ(screen.cell(0, 2).text, "·");
    EXPECT_EQ(screen.cell(0, 3).text, "c");
    EXPECT_EQ(screen.cell(0, 4).text, "█");
}

}  // namespace

namespace {

// A terminal of the given kind whose answers are collected.
struct AnsweringScreen {
    explicit AnsweringScreen(const TerminalKind& kind, int rows = 2, int columns = 10) : screen(rows, columns)
    {
        screen.behave_as(kind);
        screen.on_answer([this](std::string_view bytes) { answers += bytes; });
    }
    std::string take_answers()
    {
        return std::exchange(answers, std::string());
    }
    VtermScreen screen;
    std::string answers;
};

Rgb shown(const TerminalColour& colour)
{
    return Rgb{colour.red, colour.green, colour.blue};
}

struct PaletteCase {
    const TerminalKind* kind;
    Rgb red_cell_after_set;   // a cell in SGR 31 after OSC 4 set entry 1 to 12/34/56
    std::string_view answer;  // to OSC 4 ; 1 ; ? ST after the set
};

class PaletteKinds : public testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteKinds, TakesOrIgnoresTheSetAndAnswersInItsOwnForm)
{
    const PaletteCase& c = GetParam();
    AnsweringScreen terminal(*c.kind);
    terminal.screen.feed("\x1b[31mX");
    terminal.screen.feed("\x1b]4;1;rgb:12/34/56\x1b\\");
    EXPECT_EQ(shown(terminal.screen.cell(0, 0).foreground), c.red_cell_after_set);
    terminal.screen.feed("\x1b]4;1;?\x1b\\");
    EXPECT_EQ(terminal.take_answers(), c.answer);
    EXPECT_EQ(terminal.screen.lines()[0], "X         ") << "nothing of the sequences is drawn";
}

INSTANTIATE_TEST_SUITE_P(
    VtermScreen, PaletteKinds,
    testing::Values(
        PaletteCase{&terminal_kinds::xterm, {0x12, 0x34, 0x56}, "\x1b]4;1;rgb:1212/3434/5656\x1b\\"},
        PaletteCase{&terminal_kinds::konsole, {178, 24, 24}, "\x1b]4;1;rgb:b2b2/1818/1818\a"},
        PaletteCase{&terminal_kinds::putty, {187, 0, 0}, "\x1b]4;1;rgb:bbbb/0000/0000\a"},
        PaletteCase{&terminal_kinds::cterm_old, {0x12, 0x34, 0x56}, ""},
        PaletteCase{&terminal_kinds::cterm_1326, {0x12, 0x34, 0x56}, "\x1b]4;1;rgb:12/34/56\x1b\\"},
        PaletteCase{&terminal_kinds::urxvt, {0x12, 0x34, 0x56}, "\x1b]4;1;rgb:1212/3434/5656\x1b"},
        PaletteCase{&terminal_kinds::tmux, {0x12, 0x34, 0x56}, "\x1b]4;rgb:1212/3434/5656\x1b\\"},
        PaletteCase{&terminal_kinds::silent, {0x12, 0x34, 0x56}, ""}),
    [](const testing::TestParamInfo<PaletteCase>& kind_case) {
        std::string name;
        for (const char c : kind_case.param.kind->name)
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A slow link hands the terminal a sequence in pieces of any size, down to single bytes.
TEST(VtermScreen, SequencesCutAtEveryByteAreTakenWhole)
{
    const std::string_view stream = "\x1b[31mX\x1b]4;1;rgb:12/34/56\x1b\\\x1b]4;1;?\x1b\\Y\x1b]104\aZ";
    AnsweringScreen terminal(terminal_kinds::xterm);
    bool y_shown = false;
    for (const char byte : stream) {
        terminal.screen.feed(std::string_view(&byte, 1));
        if (!y_shown && terminal.screen.cell(0, 1).text == "Y") {
            y_shown = true;
            EXPECT_EQ(shown(terminal.screen.cell(0, 0).foreground), (Rgb{0x12, 0x34, 0x56}));
        }
    }
    EXPECT_EQ(terminal.take_answers(), "\x1b]4;1;rgb:1212/3434/5656\x1b\\");
    EXPECT_EQ(terminal.screen.lines()[0], "XYZ       ");
    EXPECT_EQ(colours_not_given_back(terminal.screen), "");
}

TEST(VtermScreen, XtermAnswersInTheQuestionsOwnEndingAndTakesEverySpelling)
{
    AnsweringScreen terminal(terminal_kinds::xterm);
    terminal.screen.feed("\x1b]4;2;?\a");
    EXPECT_EQ(terminal.take_answers(), "\x1b]4;2;rgb:0000/cdcd/0000\a");
    // Several pairs in one sequence, longer than libvterm keeps of a string.
    terminal.screen.feed("\x1b]4;3;rgb:f/0/0;4;rgb:ffff/8000/0;5;#102030;6;rgb:12/34/56;7;?\x1b\\");
    EXPECT_EQ(terminal.screen.palette_colour(3), (Rgb{255, 0, 0}));
    EXPECT_EQ(terminal.screen.palette_colour(4), (Rgb{255, 128, 0}));
    EXPECT_EQ(terminal.screen.palette_colour(5), (Rgb{0x10, 0x20, 0x30}));
    EXPECT_EQ(terminal.screen.palette_colour(6), (Rgb{0x12, 0x34, 0x56}));
    EXPECT_EQ(terminal.take_answers(), "\x1b]4;7;rgb:e5e5/e5e5/e5e5\x1b\\");
    // A colour's name is not taken; OSC 104 puts back one entry, or all.
    terminal.screen.feed("\x1b]4;1;red\x1b\\\x1b]104;3\x1b\\");
    EXPECT_EQ(terminal.screen.palette_colour(1), (Rgb{205, 0, 0}));
    EXPECT_EQ(terminal.screen.palette_colour(3), (Rgb{205, 205, 0}));
    EXPECT_EQ(terminal.screen.palette_colour(4), (Rgb{255, 128, 0}));
    EXPECT_EQ(colours_not_given_back(terminal.screen),
              "entry 4 is 255,128,0, its own 0,0,238; entry 5 is "
              "16,32,48, its own 205,0,205; entry 6 is 18,52,86, its "
              "own 0,205,205");
    terminal.screen.feed("\x1b]104\x1b\\");
    EXPECT_EQ(terminal.screen.palette_colour(4), (Rgb{0, 0, 238}));
    EXPECT_EQ(colours_not_given_back(terminal.screen), "");
    EXPECT_EQ(terminal.screen.palette_sets(), 4);
}

TEST(VtermScreen, DefaultColoursAreAskedSetAndPutBackWhereTheTerminalTakesThem)
{
    AnsweringScreen xterm(terminal_kinds::xterm);
    xterm.screen.feed("\x1b[mA\x1b]10;?\x1b\\\x1b]11;?\x1b\\");
    EXPECT_EQ(xterm.take_answers(), "\x1b]10;rgb:0000/0000/0000\x1b\\\x1b]11;rgb:ffff/ffff/ffff\x1b\\");
    xterm.screen.feed("\x1b]10;rgb:aa/aa/aa\x1b\\\x1b]11;rgb:00/00/00\x1b\\");
    // Cells in the default colours show the new ones, as a terminal repaints.
    EXPECT_EQ(shown(xterm.screen.cell(0, 0).foreground), (Rgb{170, 170, 170}));
    EXPECT_EQ(shown(xterm.screen.cell(1, 5).background), (Rgb{0, 0, 0}));
    xterm.screen.feed("\x1b]110\x1b\\\x1b]111\x1b\\");
    EXPECT_EQ(xterm.screen.default_foreground(), (Rgb{0, 0, 0}));
    EXPECT_EQ(xterm.screen.default_background(), (Rgb{255, 255, 255}));

    AnsweringScreen konsole(terminal_kinds::konsole);
    konsole.screen.feed("\x1b]11;rgb:00/00/00\x1b\\\x1b]11;?\x1b\\");
    EXPECT_EQ(konsole.take_answers(), "\x1b]11;rgb:2323/2626/2727\x1b\\");
    EXPECT_EQ(konsole.screen.default_background(), (Rgb{35, 38, 39}));
}

TEST(VtermScreen, TheLinuxConsolesPaletteSequenceIsTakenOnlyWhereTheTerminalKnowsIt)
{
    AnsweringScreen putty(terminal_kinds::putty);
    putty.screen.feed("\x1b[31mA\x1b]P1");  // split as a read may split it
    putty.screen.feed("a0b0c0B");
    EXPECT_EQ(shown(putty.screen.cell(0, 0).foreground), (Rgb{0xa0, 0xb0, 0xc0}));
    EXPECT_EQ(putty.screen.lines()[0], "AB        ");
    putty.screen.feed("\x1b]4;1;?\x1b\\");
    EXPECT_EQ(putty.take_answers(), "\x1b]4;1;rgb:a0a0/b0b0/c0c0\a");
    putty.screen.feed("\x1b]R");
    EXPECT_EQ(putty.screen.palette_colour(1), (Rgb{187, 0, 0}));

    // Elsewhere it is an OSC that has not ended: what follows is swallowed until ST.
    AnsweringScreen xterm(terminal_kinds::xterm);
    xterm.screen.feed("A\x1b]P1a0b0c0B\x1b\\C");
    EXPECT_EQ(xterm.screen.lines()[0], "AC        ");
    EXPECT_EQ(xterm.screen.palette_colour(1), (Rgb{205, 0, 0}));
}

TEST(VtermScreen, CTermEndsAStringOnlyAtSt)
{
    AnsweringScreen cterm(terminal_kinds::cterm_1326);
    cterm.screen.feed("\x1b]4;1;rgb:ff/00/00\aXY\x1b\\C");
    EXPECT_EQ(cterm.screen.lines()[0], "C         ");
    EXPECT_EQ(cterm.screen.palette_colour(1), (Rgb{168, 0, 0}));
    AnsweringScreen xterm(terminal_kinds::xterm);
    xterm.screen.feed("\x1b]4;1;rgb:ff/00/00\aXY\x1b\\C");
    EXPECT_EQ(xterm.screen.lines()[0], "XYC       ");
    EXPECT_EQ(xterm.screen.palette_colour(1), (Rgb{255, 0, 0}));
}

TEST(VtermScreen, DeviceAttributesAndCursorShapeAreAnsweredAsEachTerminalDoes)
{
    struct Case {
        const TerminalKind* kind;
        std::string_view answers;  // to DA, then DECRQSS for the cursor shape
    };
    const Case cases[] = {
        {&libvterm_kind, "\x1b[?1;2c\x1bP1$r6 q\x1b\\"},
        {&terminal_kinds::xterm, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c\x1bP1$r6 q\x1b\\"},
        {&terminal_kinds::konsole, "\x1b[?62;1;4c"},
        {&terminal_kinds::cterm_old, "\x1b[=67;84;101;114;109;1;316c"},
        {&terminal_kinds::silent, ""},
    };
    for (const Case& c : cases) {
        AnsweringScreen terminal(*c.kind);
        terminal.screen.feed("\x1b[6 q\x1b[c\x1bP$q q\x1b\\");
        EXPECT_EQ(terminal.take_answers(), c.answers) << c.kind->name;
    }
}

TEST(VtermScreen, AnswersWaitForAPaletteRepaintAndKeepTheirOrder)
{
    AnsweringScreen terminal(terminal_kinds::xterm);
    terminal.screen.set_palette_repaint(std::chrono::milliseconds(40));
    terminal.screen.feed("\x1b]4;1;rgb:12/34/56\x1b\\\x1b]4;2;rgb:12/34/56\x1b\\\x1b[5n");
    terminal.screen.feed("\x1b[6n");
    terminal.screen.send_due_answers();
    EXPECT_EQ(terminal.take_answers(), "") << "answered while repainting";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    terminal.screen.send_due_answers();
    EXPECT_EQ(terminal.take_answers(), "\x1b[0n\x1b[1;1R");
    terminal.screen.feed("\x1b[5n");
    EXPECT_EQ(terminal.take_answers(), "\x1b[0n") << "no repaint without a set";
}

TEST(VtermScreen, AnswersCanBeSwitchedOffAndOn)
{
    AnsweringScreen terminal(terminal_kinds::xterm);
    terminal.screen.set_answering(false);
    terminal.screen.feed("\x1b]4;0;?\x1b\\\x1b[5n");
    EXPECT_EQ(terminal.take_answers(), "");
    terminal.screen.set_answering(true);
    terminal.screen.feed("\x1b[5n");
    EXPECT_EQ(terminal.take_answers(), "\x1b[0n");
}

TEST(VtermScreen, LibvtermAsItIsActsOnNoPaletteSequence)
{
    VtermScreen plain(2, 10);
    const Rgb own = plain.palette_colour(1);
    plain.feed("\x1b]4;1;rgb:12/34/56\x1b\\");
    EXPECT_EQ(plain.palette_colour(1), own);
    EXPECT_EQ(colours_not_given_back(plain), "");
    EXPECT_EQ(plain.unhandled(), std::vector<std::string>{"OSC 4;1;rgb:12/34/56"});
}

}  // namespace
