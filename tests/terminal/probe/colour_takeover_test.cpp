// The colours the platform takes over from the terminal for the run (its default colours, its
// cursor shape, its palette) and gives back at every end: what is taken from which answers, the
// give-back as it stands after each, and what partial, late or missing answers leave.

#include "pc/terminal/probe/colour_takeover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/terminal_kinds.h"

namespace {

// The answers as the key parser hands them on (channels scaled to 16 bits).
TerminalAnswer answer(TerminalAnswerKind kind, char prefix, std::initializer_list<std::uint32_t> parameters)
{
    TerminalAnswer made{};
    made.kind = kind;
    made.prefix = prefix;
    for (const std::uint32_t parameter : parameters) made.parameters[made.parameter_count++] = parameter;
    return made;
}

// OSC 10 (foreground) or OSC 11 (background) ; rgb:R/G/B.
TerminalAnswer default_colour(std::uint32_t command, std::uint16_t red, std::uint16_t green,
                              std::uint16_t blue)
{
    return answer(TerminalAnswerKind::colour, ']', {command, colour_answer_no_index, red, green, blue});
}

TerminalAnswer entry(std::uint32_t index, Rgb colour)
{
    const auto wide = [](std::uint8_t channel) { return std::uint32_t{channel} * 0x101u; };
    return answer(TerminalAnswerKind::colour, ']',
                  {4, index, wide(colour.red), wide(colour.green), wide(colour.blue)});
}

// DCS 1 $ r Ps SP q ST; a terminal that does not know the question answers DCS 0 $ r ST.
TerminalAnswer cursor_shape(std::uint32_t shape)
{
    return answer(TerminalAnswerKind::cursor_style, 'P', {1, shape});
}
const TerminalAnswer cursor_shape_unknown = answer(TerminalAnswerKind::cursor_style, 'P', {0});

// Device attributes: xterm's (a VT420, which parses DCS strings whole, so DECRQSS is asked) and
// a VT100's (libvterm, GNU screen, tmux, urxvt: DECRQSS is never sent).
const TerminalAnswer fence = answer(TerminalAnswerKind::device_attributes, '?', {64, 1, 2, 6, 22});
const TerminalAnswer vt100_fence = answer(TerminalAnswerKind::device_attributes, '?', {1, 2});
// SyncTERM 1.1 (CTerm 1.316): it answers no colour question, and takes sets and OSC 104.
const TerminalAnswer older_cterm_fence =
    answer(TerminalAnswerKind::device_attributes, '=', {67, 84, 101, 114, 109, 1, 316});

std::vector<TerminalAnswer> xterm_entries()
{
    std::vector<TerminalAnswer> entries;
    for (std::uint32_t index = 0; index < 16; ++index)
        entries.push_back(entry(index, terminal_kinds::xterm_palette[index]));
    return entries;
}

constexpr std::int64_t asked_at = 5'000'000'000;
constexpr std::int64_t answer_gap = 20'000'000;

// The PC's cursor, the shape question and its fence, and the shape known for nothing: what the
// code writes.
const std::string pc_shape = "\x1b[3 q";
const std::string shape_question = "\x1bP$q q\x1b\\\x1b[c";
const std::string shape_of_the_users_own = "\x1b[0 q";

struct Terminal {
    ColourTakeover takeover;
    std::int64_t now = asked_at;
    std::string written;  // every step's bytes, in order
    bool palette_usable = false;

    void take(const TerminalAnswer& one)
    {
        now += answer_gap;
        char out[colour_step_max];
        const ColourStep step = colour_takeover_take(takeover, one, now, out);
        written.append(out, step.length);
        palette_usable = palette_usable || step.palette_usable;
    }
    void take(const std::vector<TerminalAnswer>& answers)
    {
        for (const TerminalAnswer& one : answers) take(one);
    }
    std::string give_back() const
    {
        std::size_t length = 0;
        const char* bytes = colour_give_back(takeover, length);
        return std::string(bytes, length);
    }
    std::string taken_again() const
    {
        char out[colour_take_over_max];
        return std::string(out, colour_takeover_again(takeover, out));
    }
};

Terminal asked()
{
    Terminal run;
    colour_takeover_reset(run.takeover);
    colour_takeover_asked(run.takeover, asked_at);
    return run;
}

// The start write asks nothing a terminal of the list may show: the DECRQSS waits for the device
// attributes.
TEST(ColourTakeover, TheStartWriteAsksTheDefaultColoursAndTheEntries)
{
    char out[colour_questions_max];
    const std::string questions(out, colour_questions(out));
    std::string entries;
    for (int index = 0; index < 16; ++index) entries += "\x1b]4;" + std::to_string(index) + ";?\x1b\\";
    EXPECT_EQ(questions, "\x1b]10;?\x1b\\\x1b]11;?\x1b\\" + entries);
}

// xterm answers everything: each answer changes the give-back at once, so that whatever end
// comes (a fatal signal's too) writes it as it stands.
TEST(ColourTakeover, TheGiveBackIsWrittenAheadAfterEachAnswer)
{
    Terminal run;
    colour_takeover_reset(run.takeover);
    EXPECT_EQ(run.give_back(), "") << "before anything is asked";
    colour_takeover_asked(run.takeover, asked_at);
    EXPECT_TRUE(colour_takeover_answers_due(run.takeover));
    EXPECT_TRUE(colour_takeover_strings_due(run.takeover, asked_at));

    // The user's light-on-dark defaults are noted, not yet changed: nothing of theirs goes back.
    run.take(default_colour(10, 0xe5e5, 0xe5e5, 0xe5e5));
    run.take(default_colour(11, 0x0000, 0x0000, 0x1234));
    run.take(xterm_entries());
    EXPECT_EQ(run.written, "");
    EXPECT_EQ(run.give_back(), "");

    // At the fence the shape is asked (a VT420 parses DCS) and the OSC 4 read-back goes out, in
    // that order; the entry it sets goes back should the run end before its answers. The
    // defaults wait for the path.
    run.take(fence);
    EXPECT_EQ(run.written, "\x1bP$q q\x1b\\\x1b]4;1;rgb:cd/00/01\x1b\\\x1b]4;1;?\x1b\\\x1b[c");
    EXPECT_EQ(run.takeover.fence_round_trip_ns, 19 * answer_gap);
    EXPECT_EQ(run.give_back(), "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\");
    EXPECT_TRUE(colour_takeover_answers_due(run.takeover));
    EXPECT_FALSE(run.palette_usable);

    // The shape's answer, then the read-back finds OSC 4 kept: the PC's shape is set and the
    // read-back of several pairs goes out, which sets every entry, so every entry goes back as
    // answered from here on, also when its fence comes back with none of them changed (one entry
    // a sequence, then). The defaults fade with the screen as found until the first fade is over.
    run.written.clear();
    run.take(cursor_shape(2));
    Rgb one = terminal_kinds::xterm_palette[1];
    ++one.blue;
    run.take(entry(1, one));
    run.take(fence);
    EXPECT_EQ(run.written.substr(0, pc_shape.size()), pc_shape);
    EXPECT_NE(run.written.find("\x1b]4;0;#000001;1;#cd0001;"), std::string::npos) << "no read-back of pairs";
    EXPECT_TRUE(colour_takeover_answers_due(run.takeover));
    EXPECT_FALSE(run.palette_usable);
    run.take(fence);
    EXPECT_TRUE(run.palette_usable);
    EXPECT_EQ(run.takeover.palette.pairs, 1);
    EXPECT_FALSE(colour_takeover_answers_due(run.takeover));
    EXPECT_FALSE(colour_takeover_strings_due(run.takeover, run.now));
    EXPECT_EQ(run.takeover.default_colours, DefaultColours::fading);
    const std::string back = run.give_back();
    const std::string defaults_and_shape =
        "\x1b]10;rgb:e5e5/e5e5/e5e5\x1b\\\x1b]11;rgb:0000/0000/1234\x1b\\\x1b[2 q";
    EXPECT_EQ(back.substr(0, defaults_and_shape.size()), defaults_and_shape);
    std::string every_entry;
    for (int index = 0; index < 16; ++index) {
        const Rgb colour = terminal_kinds::xterm_palette[static_cast<std::size_t>(index)];
        char text[48];
        std::snprintf(text, sizeof text, "\x1b]4;%d;rgb:%02x%02x/%02x%02x/%02x%02x\x1b\\", index, colour.red,
                      colour.red, colour.green, colour.green, colour.blue, colour.blue);
        every_entry += text;
    }
    EXPECT_EQ(back.substr(defaults_and_shape.size()), every_entry);
    EXPECT_EQ(run.taken_again(), pc_shape) << "the defaults are the screen's own while they fade";

    // Once the first fade is over the defaults are given back as answered: nothing of the run's
    // draws in them, so a link dropped from then on leaves them as they were.
    char out[colour_take_over_max];
    const std::string defaults = defaults_and_shape.substr(0, defaults_and_shape.size() - 5);
    EXPECT_EQ(std::string(out, colour_takeover_end_first_fade(run.takeover, out)), defaults);
    EXPECT_EQ(run.give_back(), "\x1b[2 q" + every_entry);
    EXPECT_EQ(run.taken_again(), pc_shape) << "a continue after a suspend takes the shape alone again";

    // A second run asks afresh: nothing of the first is given back twice.
    colour_takeover_asked(run.takeover, asked_at + 10 * answer_gap);
    EXPECT_EQ(run.give_back(), "");
    EXPECT_EQ(run.taken_again(), "");
}

// What the answers that came, or did not, leave taken over and to give back.
TEST(ColourTakeover, PartialLateAndMissingAnswers)
{
    const TerminalAnswer foreground = default_colour(10, 0x0000, 0x0000, 0x0000);
    const TerminalAnswer background = default_colour(11, 0xffff, 0xffff, 0xffff);
    const std::string both_back = "\x1b]10;rgb:0000/0000/0000\x1b\\\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
    const std::string users_shape = shape_of_the_users_own;
    struct Case {
        const char* what;
        std::vector<TerminalAnswer> answers;
        std::string taken;      // what the steps wrote
        std::string give_back;  // what every end writes
        bool palette_usable;
        std::string taken_again;  // after a suspend
    };
    const Case cases[] = {
        {"both defaults, then a VT420's shape: on the cells the defaults stay the terminal's own",
         {foreground, background, fence, cursor_shape(6), fence},
         shape_question + pc_shape,
         "\x1b[6 q",
         false,
         pc_shape},
        {"the defaults in either order, a VT100",
         {background, foreground, vt100_fence},
         pc_shape,
         users_shape,
         false,
         pc_shape},
        {"only the background answered", {background, vt100_fence}, pc_shape, users_shape, false, pc_shape},
        {"only the foreground answered", {foreground, vt100_fence}, pc_shape, users_shape, false, pc_shape},
        {"both answered, the fence not yet back", {foreground, background}, "", "", false, ""},
        {"the defaults answered after the fence",
         {vt100_fence, foreground, background},
         pc_shape,
         users_shape,
         false,
         pc_shape},
        {"the defaults answered again while they fade: the first answers go back",
         {foreground, background, older_cterm_fence, default_colour(10, 0xaaaa, 0xaaaa, 0xaaaa),
          default_colour(11, 0, 0, 0), older_cterm_fence},
         pc_shape,
         both_back + users_shape + "\x1b]104\x1b\\",
         true,
         pc_shape},
        {"the shape answered after its fence",
         {fence, fence, cursor_shape(4)},
         shape_question + pc_shape,
         users_shape,
         false,
         pc_shape},
        {"the shape asked before its fence is back", {fence, cursor_shape(4)}, shape_question, "", false, ""},
        {"a terminal that does not know the shape question",
         {fence, cursor_shape_unknown, fence},
         shape_question + pc_shape,
         users_shape,
         false,
         pc_shape},
        {"a shape beyond DECSCUSR's six",
         {fence, cursor_shape(7), fence},
         shape_question + pc_shape,
         users_shape,
         false,
         pc_shape},
        {"the user's shape is the terminal's default",
         {fence, cursor_shape(0), fence},
         shape_question + pc_shape,
         "\x1b[0 q",
         false,
         pc_shape},
        {"a shape answer unasked (a VT100) is not taken",
         {cursor_shape(2), vt100_fence},
         pc_shape,
         users_shape,
         false,
         pc_shape},
        {"the fence alone (libvterm)", {vt100_fence}, pc_shape, users_shape, false, pc_shape},
        {"an older CTerm's fence alone: its palette used, given back by OSC 104",
         {older_cterm_fence},
         pc_shape,
         users_shape + "\x1b]104\x1b\\",
         true,
         pc_shape},
        {"an older CTerm with its defaults answered: they fade with the screen as found",
         {foreground, background, older_cterm_fence},
         pc_shape,
         both_back + users_shape + "\x1b]104\x1b\\",
         true,
         pc_shape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terminal run = asked();
        run.take(c.answers);
        EXPECT_EQ(run.written, c.taken);
        EXPECT_EQ(run.give_back(), c.give_back);
        EXPECT_EQ(run.palette_usable, c.palette_usable);
        EXPECT_EQ(run.taken_again(), c.taken_again);
    }
}

// Past the first fade there is nothing for the defaults to fade with: they stay the terminal's
// own on the palette path too.
TEST(ColourTakeover, DefaultsDecidedAfterTheFirstFadeStayTheTerminalsOwn)
{
    Terminal run = asked();
    char out[colour_take_over_max];
    EXPECT_EQ(colour_takeover_end_first_fade(run.takeover, out), 0U);
    run.take({default_colour(10, 1, 2, 3), default_colour(11, 4, 5, 6), older_cterm_fence});
    EXPECT_TRUE(run.palette_usable);
    EXPECT_EQ(run.written, pc_shape);
    EXPECT_EQ(run.give_back(), shape_of_the_users_own + "\x1b]104\x1b\\");
}

TEST(ColourTakeover, AnswersTakenBeforeAnythingIsAskedChangeNothing)
{
    Terminal run;
    colour_takeover_reset(run.takeover);
    run.take({cursor_shape(2), default_colour(10, 1, 2, 3), default_colour(11, 4, 5, 6), fence});
    EXPECT_EQ(run.written, "");
    EXPECT_EQ(run.give_back(), "");
    EXPECT_FALSE(colour_takeover_answers_due(run.takeover));
    EXPECT_FALSE(colour_takeover_strings_due(run.takeover, asked_at));
}

// A terminal that never answers is given up on after the limit, keeps the cells and gets the PC's
// cursor shape then; one whose read-back is answered late is given up on the same way.
TEST(ColourTakeover, AnswersThatNeverComeAreGivenUpOnAtTheLimit)
{
    char out[colour_take_over_max];
    Terminal silent = asked();
    EXPECT_EQ(colour_takeover_tick(silent.takeover, asked_at + colour_answers_limit_ns - 1, out), 0U);
    EXPECT_TRUE(colour_takeover_answers_due(silent.takeover));
    const std::size_t length = colour_takeover_tick(silent.takeover, asked_at + colour_answers_limit_ns, out);
    EXPECT_EQ(std::string(out, length), pc_shape);
    EXPECT_FALSE(colour_takeover_answers_due(silent.takeover));
    EXPECT_TRUE(colour_takeover_strings_due(silent.takeover, asked_at + colour_answers_limit_ns))
        << "its answers may yet come, late";
    EXPECT_EQ(silent.takeover.palette.stage, PaletteStage::unusable);
    EXPECT_EQ(silent.give_back(), shape_of_the_users_own);

    Terminal reading_back = asked();
    reading_back.take(xterm_entries());
    reading_back.take(fence);
    ASSERT_EQ(reading_back.takeover.palette.stage, PaletteStage::reading_back);
    colour_takeover_tick(reading_back.takeover, asked_at + colour_answers_limit_ns, out);
    EXPECT_FALSE(colour_takeover_answers_due(reading_back.takeover));
    EXPECT_EQ(reading_back.takeover.palette.stage, PaletteStage::unusable);
    // Whether the read-back's set was taken is not known: its entry goes back as answered.
    EXPECT_EQ(reading_back.give_back(), shape_of_the_users_own + "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\");
}

}  // namespace

// GNU screen inside xterm: screen answers the fence itself at once and passes OSC 11 on, whose
// answer comes from xterm after it, up to a far link's round trip later. It stays due for the
// late bound, from the question, and is taken as what it is: the path was decided at the fence,
// so it changes nothing and nothing of it is given back.
TEST(ColourTakeover, AnAnswerPassedOnByAProxyStaysDueAfterItsFenceAndChangesNothing)
{
    Terminal run = asked();
    run.take(vt100_fence);
    ASSERT_EQ(run.takeover.palette.stage, PaletteStage::unusable);
    EXPECT_EQ(run.written, pc_shape);
    const std::string back = run.give_back();
    EXPECT_TRUE(colour_takeover_strings_due(run.takeover, run.now));
    EXPECT_TRUE(colour_takeover_strings_due(run.takeover, asked_at + colour_strings_late_floor_ns - 1));
    EXPECT_FALSE(colour_takeover_strings_due(run.takeover, asked_at + colour_strings_late_floor_ns));

    run.now = asked_at + 300'000'000;
    run.take(default_colour(11, 0xffff, 0xffff, 0xffff));
    EXPECT_EQ(run.written, pc_shape);
    EXPECT_EQ(run.give_back(), back);
    EXPECT_EQ(run.takeover.default_colours, DefaultColours::as_found);
    EXPECT_TRUE(colour_takeover_strings_due(run.takeover, run.now)) << "OSC 10 and the entries are owed yet";

    // Once nothing is owed, nothing is due, bound or not.
    run.take(default_colour(10, 0, 0, 0));
    run.take(xterm_entries());
    EXPECT_FALSE(colour_takeover_strings_due(run.takeover, run.now));
    EXPECT_EQ(run.give_back(), back);
}

// The bound follows the start's round trip, eight times over, within the floor and the ceiling.
TEST(ColourTakeover, TheLateBoundFollowsTheRoundTripWithinAFloorAndACeiling)
{
    struct Row {
        std::int64_t round_trip_ns;
        std::int64_t due_for_ns;
    };
    for (const Row row : {Row{1'000'000, colour_strings_late_floor_ns}, Row{400'000'000, 3'200'000'000},
                          Row{2'000'000'000, colour_strings_late_ceiling_ns}}) {
        Terminal run = asked();
        run.now = asked_at + row.round_trip_ns - answer_gap;
        run.take(vt100_fence);
        EXPECT_TRUE(colour_takeover_strings_due(run.takeover, asked_at + row.due_for_ns - 1))
            << row.round_trip_ns;
        EXPECT_FALSE(colour_takeover_strings_due(run.takeover, asked_at + row.due_for_ns))
            << row.round_trip_ns;
    }
    // The shape's question goes out at the fence: its answer is due for the bound from there.
    Terminal vt420 = asked();
    vt420.take(fence);
    vt420.take(cursor_shape_unknown);  // not yet: the defaults and entries are owed too
    vt420.take(vt100_fence);
    const std::int64_t fence_at = asked_at + answer_gap;
    EXPECT_TRUE(colour_takeover_strings_due(vt420.takeover, fence_at + colour_strings_late_floor_ns - 1));
    EXPECT_FALSE(colour_takeover_strings_due(vt420.takeover, fence_at + colour_strings_late_floor_ns));
}
