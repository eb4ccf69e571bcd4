// Finding out from the terminal's answers whether its palette carries the PC's colours: the
// answers go through the key parser as they come from the line.

#include "pc/terminal/probe/palette_detection.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "pc/terminal/keys/key_parser.h"
#include "support/terminal_kinds.h"
#include "support/vterm_screen.h"

namespace {

using Palette = std::array<Rgb, 16>;

constexpr const Palette& xterm = terminal_kinds::xterm_palette;

// One entry's answer as a terminal writes it: four digits a channel (the byte twice), the
// index or not, and the terminal's own ending.
std::string entry_answer(int index, Rgb colour, std::string_view end, bool with_index = true)
{
    char text[64];
    if (with_index) {
        std::snprintf(text, sizeof text, "\x1b]4;%d;rgb:%02x%02x/%02x%02x/%02x%02x", index, colour.red,
                      colour.red, colour.green, colour.green, colour.blue, colour.blue);
    } else {
        std::snprintf(text, sizeof text, "\x1b]4;rgb:%02x%02x/%02x%02x/%02x%02x", colour.red, colour.red,
                      colour.green, colour.green, colour.blue, colour.blue);
    }
    return std::string(text) + std::string(end);
}

std::string all_entries(const Palette& palette, std::string_view end, bool with_index = true)
{
    std::string answers;
    for (std::size_t index = 0; index < 16; ++index)
        answers += entry_answer(static_cast<int>(index), palette[index], end, with_index);
    return answers;
}

constexpr std::string_view st = "\x1b\\";
constexpr std::string_view xterm_da = terminal_kinds::xterm.device_attributes;

// A read-back's answers: entry 1 (set by OSC 4) or, in the second one, entry 2 (set by
// ESC ] P), as the terminal has it after the set, and the fence.
std::string read_back_answer(int entry, bool kept, std::string_view end)
{
    Rgb colour = xterm[static_cast<std::size_t>(entry)];
    if (kept) ++colour.blue;
    return entry_answer(entry, colour, end) + std::string(xterm_da);
}

struct Asking {
    PaletteDetection detection;
    std::string read_back;  // what the detection asked to write, if anything
};

// The answers through the parser into the detection; a read-back asked for is noted, and the
// second batch of answers is the terminal's reply to it.
void feed(Asking& run, std::string_view bytes)
{
    KeyParser parser;
    key_parser_reset(parser);
    key_parser_expect_answer_strings(parser, true);
    std::size_t used = 0;
    const auto take = [&run](const TerminalAnswer& answer) {
        if (palette_detection_take(run.detection, answer) == PaletteStep::send_read_back) {
            char out[palette_read_back_max];
            run.read_back.assign(out, palette_read_back(run.detection, out));
        }
    };
    while (used < bytes.size()) {
        const KeyParseResult result = key_parser_feed(
            parser, reinterpret_cast<const std::uint8_t*>(bytes.data()) + used, bytes.size() - used);
        used += result.consumed;
        EXPECT_FALSE(result.has_key) << "an answer became a key";
        if (result.answer.kind != TerminalAnswerKind::none) take(result.answer);
    }
    TerminalAnswer last;
    if (key_parser_timeout_answer(parser, last)) take(last);
}

// The first or last bytes of a write, as long as the text it is compared with.
std::string head(const std::string& bytes, std::string_view like)
{
    return bytes.substr(0, like.size());
}
std::string tail(const std::string& bytes, std::string_view like)
{
    return bytes.size() < like.size() ? bytes : bytes.substr(bytes.size() - like.size());
}

std::string give_back_of(const PaletteDetection& detection)
{
    char out[palette_give_back_max];
    return std::string(out, palette_give_back(detection, out));
}

TEST(PaletteDetectionTest, TheTerminalsAnswersDecideThePath)
{
    struct Case {
        const char* what;
        std::string start_answers;
        std::string read_back_answers;  // OSC 4's; empty: no read-back expected
        std::string linux_answers;      // ESC ] P's, after OSC 4's failed; empty: none expected
        PaletteStage stage;
        PaletteForm form;
        bool by_reset;
    };
    const Case cases[] = {
        {"answered and read back (xterm)", all_entries(xterm, st) + std::string(xterm_da),
         read_back_answer(1, true, st), "", PaletteStage::reading_back_pairs, PaletteForm::osc4, false},
        {"answered but kept in neither form (Konsole)", all_entries(xterm, "\a") + "\x1b[?62;22c",
         read_back_answer(1, false, "\a"), read_back_answer(2, false, "\a"), PaletteStage::unusable,
         PaletteForm::osc4, false},
        {"PuTTY keeps only the Linux console's set", all_entries(xterm, st) + "\x1b[?6c",
         read_back_answer(1, false, st), read_back_answer(2, true, st), PaletteStage::usable,
         PaletteForm::linux_console, false},
        {"never answered, only the fence (libvterm)", "\x1b[?1;2c", "", "", PaletteStage::unusable,
         PaletteForm::osc4, false},
        {"older CTerm: no answers, sets and OSC 104", "\x1b[=67;84;101;114;109;1;316c", "", "",
         PaletteStage::usable, PaletteForm::osc4, true},
        {"CTerm 1.326 answers and is read back", all_entries(xterm, st) + "\x1b[=67;84;101;114;109;1;326c",
         read_back_answer(1, true, st), "", PaletteStage::reading_back_pairs, PaletteForm::osc4, false},
        {"urxvt's lone-ESC answers", all_entries(xterm, "\x1b") + "\x1b[?1;2c",
         read_back_answer(1, true, "\x1b"), "", PaletteStage::reading_back_pairs, PaletteForm::osc4, false},
        {"answers without the index (tmux)", all_entries(xterm, st, false) + "\x1b[?1;2c", "", "",
         PaletteStage::unusable, PaletteForm::osc4, false},
        {"one entry not answered",
         all_entries(xterm, st).substr(entry_answer(0, xterm[0], st).size()) + std::string(xterm_da), "", "",
         PaletteStage::unusable, PaletteForm::osc4, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Asking run;
        palette_detection_asked(run.detection);
        feed(run, row.start_answers);
        if (row.read_back_answers.empty()) {
            EXPECT_EQ(run.read_back, "");
        } else {
            ASSERT_NE(run.read_back, "");
            EXPECT_EQ(run.read_back.find("\x1b]P"), std::string::npos)
                << "the Linux console's form before OSC 4 failed";
            EXPECT_EQ(run.detection.stage, PaletteStage::reading_back);
            run.read_back.clear();
            feed(run, row.read_back_answers);
            if (row.linux_answers.empty()) {
                EXPECT_EQ(run.read_back.find("\x1b]P"), std::string::npos);
            } else {
                EXPECT_EQ(run.detection.stage, PaletteStage::reading_back_linux);
                EXPECT_NE(run.read_back.find("\x1b]P"), std::string::npos);
                feed(run, row.linux_answers);
            }
        }
        EXPECT_EQ(run.detection.stage, row.stage);
        if (row.stage == PaletteStage::reading_back_pairs) {
            // OSC 4 kept: the pairs are asked next (PaletteKinds below plays them through).
            EXPECT_EQ(head(run.read_back, "\x1b]4;0;#"), "\x1b]4;0;#");
            continue;
        }
        if (row.stage != PaletteStage::usable) {
            EXPECT_EQ(give_back_of(run.detection), "") << "nothing was changed, nothing is given back";
            continue;
        }
        EXPECT_EQ(run.detection.form, row.form);
        EXPECT_EQ(run.detection.give_back_by_reset, row.by_reset);
    }
}

TEST(PaletteDetectionTest, EachReadBackSetsBlueOneHigherInItsForm)
{
    Asking run;
    palette_detection_asked(run.detection);
    feed(run, all_entries(xterm, st) + std::string(xterm_da));
    EXPECT_EQ(run.read_back, "\x1b]4;1;rgb:cd/00/01\x1b\\\x1b]4;1;?\x1b\\\x1b[c");
    run.read_back.clear();
    feed(run, read_back_answer(1, false, st));
    EXPECT_EQ(run.read_back, "\x1b]P200cd01\x1b\\\x1b]4;2;?\x1b\\\x1b[c");

    // A blue already at full goes one lower.
    Palette white_blue = xterm;
    white_blue[1] = {1, 2, 255};
    Asking high;
    palette_detection_asked(high.detection);
    feed(high, all_entries(white_blue, st) + std::string(xterm_da));
    constexpr std::string_view lower = "\x1b]4;1;rgb:01/02/fe\x1b\\";
    EXPECT_EQ(head(high.read_back, lower), lower);
}

TEST(PaletteDetectionTest, EveryEntryGoesBackAsAnswered)
{
    Asking run;
    palette_detection_asked(run.detection);
    feed(run, all_entries(xterm, st) + std::string(xterm_da));
    feed(run, read_back_answer(1, true, st));
    const std::string back = give_back_of(run.detection);
    constexpr std::string_view first =
        "\x1b]4;0;rgb:0000/0000/0000\x1b\\"
        "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\";
    constexpr std::string_view last = "\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\";
    EXPECT_EQ(head(back, first), first);
    EXPECT_EQ(tail(back, last), last);

    Asking putty;
    palette_detection_asked(putty.detection);
    feed(putty, all_entries(xterm, st) + "\x1b[?6c");
    feed(putty, read_back_answer(1, false, st));
    feed(putty, read_back_answer(2, true, st));
    constexpr std::string_view linux_form = "\x1b]P0000000\x1b]P1cd0000";
    EXPECT_EQ(head(give_back_of(putty.detection), linux_form), linux_form);

    // An end while a read-back is out puts back the entry it set, in its form, and only that
    // form: the Linux console's never goes to a terminal that took OSC 4.
    Asking early;
    palette_detection_asked(early.detection);
    feed(early, all_entries(xterm, st) + std::string(xterm_da));
    EXPECT_EQ(give_back_of(early.detection), "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\");
    feed(early, read_back_answer(1, false, st));
    EXPECT_EQ(give_back_of(early.detection), "\x1b]P200cd00\x1b\\");

    Asking cterm;
    palette_detection_asked(cterm.detection);
    feed(cterm, "\x1b[=67;84;101;114;109;1;316c");
    EXPECT_EQ(give_back_of(cterm.detection), "\x1b]104\x1b\\");
}

// The whole detection played by each kind of terminal: every write of it to the terminal, every
// answer back, until the path is decided; then the give-back leaves the terminal's own colours.
TEST(PaletteDetectionTest, EachKindOfTerminalGetsTheFormItTakes)
{
    struct Case {
        const TerminalKind* kind;
        PaletteStage stage;
        PaletteForm form;
        int pairs;
    };
    const Case cases[] = {
        {&terminal_kinds::xterm, PaletteStage::usable, PaletteForm::osc4, 16},
        {&terminal_kinds::urxvt, PaletteStage::usable, PaletteForm::osc4, 16},
        {&terminal_kinds::xterm_js, PaletteStage::usable, PaletteForm::osc4, 16},
        {&terminal_kinds::cterm_1326, PaletteStage::usable, PaletteForm::osc4, 16},
        {&terminal_kinds::alacritty, PaletteStage::usable, PaletteForm::osc4, 7},
        {&terminal_kinds::putty, PaletteStage::usable, PaletteForm::linux_console, 1},
        {&terminal_kinds::konsole, PaletteStage::unusable, PaletteForm::osc4, 1},
        {&terminal_kinds::tmux, PaletteStage::unusable, PaletteForm::osc4, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.kind->name);
        VtermScreen screen(25, 80);
        screen.behave_as(*row.kind);
        std::string answers;
        screen.on_answer([&answers](std::string_view bytes) { answers += bytes; });
        Asking run;
        char questions[palette_questions_max];
        screen.feed(std::string_view(questions, palette_questions(questions)));
        screen.feed(palette_fence);
        palette_detection_asked(run.detection);
        for (int round = 0; round < 4 && palette_detection_under_way(run.detection); ++round) {
            run.read_back.clear();
            feed(run, std::exchange(answers, {}));
            screen.feed(run.read_back);
        }
        EXPECT_EQ(run.detection.stage, row.stage);
        EXPECT_EQ(run.detection.form, row.form);
        if (row.stage == PaletteStage::usable) {
            EXPECT_EQ(run.detection.pairs, row.pairs);
        }
        screen.feed(give_back_of(run.detection));
        EXPECT_EQ(colours_not_given_back(screen), "");
    }
}

TEST(PaletteDetectionTest, NoFenceAtAllKeepsTheCellPath)
{
    Asking run;
    palette_detection_asked(run.detection);
    feed(run, all_entries(xterm, st));
    EXPECT_EQ(run.detection.stage, PaletteStage::asking);
    palette_detection_time_out(run.detection);
    EXPECT_EQ(run.detection.stage, PaletteStage::unusable);
    EXPECT_EQ(give_back_of(run.detection), "");
}

}  // namespace
