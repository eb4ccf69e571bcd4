// The terminal platform's loop over a socketpair in place of the terminal: the far end is read
// into a libvterm screen, whose replies to the device status query go back as a terminal's do.

#include "pc/terminal/loop/terminal_loop.h"
#include "pc/terminal/pace/palette_repaint.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/pc.h"
#include "pc/terminal/line/frame_clock.h"
#include "pc/terminal/line/line.h"
#include "pc/terminal/line/signals.h"
#include "pc/terminal/probe/charset_probe.h"
#include "support/terminal_output.h"
#include "support/vterm_screen.h"

namespace {

constexpr std::int64_t ms = 1'000'000;

void put_text(int row, int column, std::string_view text, std::uint8_t attribute = 0x07)
{
    std::size_t cell =
        2 * (static_cast<std::size_t>(row - 1) * pc_display.columns + static_cast<std::size_t>(column - 1));
    for (const char c : text) {
        pc_cell_memory[cell++] = static_cast<std::uint8_t>(c);
        pc_cell_memory[cell++] = attribute;
    }
}

// Every cell a different colour from its neighbour: an update of many kilobytes.
void fill_busy_screen()
{
    for (std::size_t cell = 0; cell < std::size_t{pc_display.rows} * pc_display.columns; ++cell) {
        pc_cell_memory[2 * cell] = static_cast<std::uint8_t>(0xB0 + cell % 3);
        pc_cell_memory[2 * cell + 1] = static_cast<std::uint8_t>(cell * 7 % 127 + 1);
    }
}

std::vector<std::uint16_t> keys_in_buffer()
{
    std::vector<std::uint16_t> keys;
    std::uint16_t entry = 0;
    while (pc_key_buffer_pop(entry)) keys.push_back(entry);
    return keys;
}

class TerminalLoopTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_), 0);
        screen_.on_answer([this](std::string_view bytes) { replies_.append(bytes); });
        line_attach(ends_[0], 25, 80);
        signals_reset_flags();
        pc_reset_keyboard();
        pc_reset_display(3, 25);
        terminal_loop_reset(ColourDepth::truecolour, GlyphEncoding::utf8);
        pc_set_video_mode(3);
    }
    void TearDown() override
    {
        line_close();
        close(ends_[0]);
        if (ends_[1] >= 0) close(ends_[1]);
    }

    // A line that takes little at a time, as a slow link's does once its buffers are full.
    void make_line_narrow()
    {
        const int size = 4096;
        ASSERT_EQ(setsockopt(ends_[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size), 0);
        ASSERT_EQ(setsockopt(ends_[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size), 0);
    }

    // What the far end has been sent so far, into the screen; returns the bytes.
    std::string read_far_end()
    {
        std::string bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t got = recv(ends_[1], buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        screen_.feed(bytes);
        received_ += bytes;
        return bytes;
    }

    // The screen's replies (CSI 0 n for each query it has read), sent back; returns them.
    std::string reply()
    {
        const std::string replies = take_replies();
        send_to_line(replies);
        return replies;
    }

    void send_to_line(std::string_view bytes)
    {
        ASSERT_EQ(write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Lets the loop take what came on the line.
    void let_loop_read()
    {
        terminal_wait_for_events(monotonic_now_ns());
    }

    // Sends the update on its way while the far end reads, until the loop has sent it all.
    void deliver_update()
    {
        while (terminal_update_pending()) {
            read_far_end();
            terminal_send_update();
        }
        read_far_end();
    }

    // The screen's replies since the last call.
    std::string take_replies()
    {
        return std::exchange(replies_, std::string());
    }

    // The start's questions, answered by the terminal the screen plays, and the read-back after
    // them: the palette is found usable or not.
    void take_over_and_answer()
    {
        terminal_hold_output(true);
        terminal_take_over();
        terminal_ask_charset();  // its device attributes question is the fence
        terminal_hold_output(false);
        // The questions, then each question that the answers before it allow: DECRQSS, the
        // read-backs (OSC 4's, then the pairs' or the Linux console's).
        for (int round = 0; round < 5; ++round) {
            read_far_end();
            reply();
            let_loop_read();
        }
        read_far_end();
    }

    int ends_[2] = {-1, -1};
    VtermScreen screen_{25, 80};
    std::string replies_;
    std::string received_;
};

TEST_F(TerminalLoopTest, EachUpdateEndsWithADeviceStatusQuery)
{
    put_text(1, 1, "first");
    terminal_present();
    read_far_end();
    EXPECT_EQ(screen_.lines()[0].substr(0, 5), "first");
    EXPECT_EQ(take_replies(), "\x1b[0n") << "one query, after the update";
    EXPECT_EQ(terminal_pacing().outstanding, 1);

    terminal_present();  // nothing changed: no update, no query
    EXPECT_EQ(read_far_end(), "");
    EXPECT_EQ(terminal_pacing().outstanding, 1);
}

TEST_F(TerminalLoopTest, TwoOutstandingAnswersHoldTheNextUpdateUntilOneComes)
{
    put_text(1, 1, "one  ");
    terminal_present();
    put_text(1, 1, "two  ");
    terminal_present();
    read_far_end();
    EXPECT_EQ(terminal_pacing().outstanding, 2);

    // The display runs on; nothing goes out while two answers are outstanding.
    put_text(1, 1, "three");
    terminal_present();
    put_text(1, 1, "four ");
    terminal_present();
    EXPECT_EQ(read_far_end(), "");
    EXPECT_EQ(screen_.lines()[0].substr(0, 5), "two  ");

    // One answer: the next update carries the display as it is now.
    const std::string replies = take_replies();
    send_to_line(replies.substr(0, 4));
    let_loop_read();
    EXPECT_EQ(terminal_pacing().outstanding, 1);
    EXPECT_EQ(terminal_pacing().mode, PacingMode::on);
    terminal_present();
    read_far_end();
    EXPECT_EQ(screen_.lines()[0].substr(0, 5), "four ");
    EXPECT_TRUE(keys_in_buffer().empty()) << "an answer is never a key";
}

TEST_F(TerminalLoopTest, AnswersAmongTypedKeysNeverReachTheKeyboardBuffer)
{
    put_text(1, 1, "x");
    terminal_present();
    read_far_end();
    // Between keys, and split over two reads of the loop.
    send_to_line("a\x1b[0");
    let_loop_read();
    send_to_line("nb");
    let_loop_read();
    const std::vector<std::uint16_t> want = {0x1E61, 0x3062};
    EXPECT_EQ(keys_in_buffer(), want);
    EXPECT_EQ(terminal_pacing().outstanding, 0);
}

TEST_F(TerminalLoopTest, AnswersBehindAFullKeyboardBufferAreStillSeen)
{
    put_text(1, 1, "x");
    terminal_present();
    read_far_end();
    // A paste longer than the PC's buffer, with the answer at its end.
    const std::string paste(40, 'q');
    send_to_line(paste + reply());
    let_loop_read();
    EXPECT_EQ(terminal_pacing().outstanding, 0);
    EXPECT_FALSE(pc_key_buffer_room());
    // The rest of the paste follows as the buffer empties; none of it is lost.
    std::size_t keys = 0;
    while (keys < paste.size()) {
        const std::vector<std::uint16_t> taken = keys_in_buffer();
        ASSERT_FALSE(taken.empty());
        for (const std::uint16_t entry : taken) EXPECT_EQ(entry, 0x1071);
        keys += taken.size();
        terminal_feed_keys();
    }
    EXPECT_EQ(keys, paste.size());
}

TEST_F(TerminalLoopTest, ALoneEscapeBecomesTheEscKeyWhenNoMoreComes)
{
    send_to_line("\x1b");
    let_loop_read();
    EXPECT_TRUE(keys_in_buffer().empty()) << "it may begin a sequence";
    while (!pc_key_buffer_has_entry()) terminal_wait_for_events(-1);
    EXPECT_EQ(keys_in_buffer(), std::vector<std::uint16_t>{0x011B});

    send_to_line("\x1b[A");
    let_loop_read();
    EXPECT_EQ(keys_in_buffer(), std::vector<std::uint16_t>{0x4800}) << "a whole sequence is its key at once";
}

TEST_F(TerminalLoopTest, AnAnswerSplitLongerThanTheEscTimeoutIsHeldWhileAnswersAreDue)
{
    put_text(1, 1, "x");
    terminal_present();
    read_far_end();
    ASSERT_EQ(terminal_pacing().outstanding, 1);
    // The answer's first byte, then a gap well past the Esc key's 50 ms, then the rest.
    send_to_line("\x1b");
    const std::int64_t gap_until = monotonic_now_ns() + 120 * ms;
    while (monotonic_now_ns() < gap_until) terminal_wait_for_events(gap_until);
    EXPECT_TRUE(keys_in_buffer().empty()) << "no Esc key while an answer is due";
    send_to_line("[0n");
    let_loop_read();
    EXPECT_TRUE(keys_in_buffer().empty()) << "the answer's tail is never typed";
    EXPECT_EQ(terminal_pacing().outstanding, 0);
}

TEST_F(TerminalLoopTest, OutputAddedBehindAStalledUpdateIsNeverDropped)
{
    make_line_narrow();
    fill_busy_screen();
    terminal_present();
    ASSERT_TRUE(terminal_update_pending()) << "the update is larger than the line takes";
    int beeps = 0;
    while (terminal_add_output("\a", 1)) ++beeps;
    EXPECT_GT(beeps, 0);
    deliver_update();
    EXPECT_EQ(screen_.bells(), beeps) << "every beep accepted reached the terminal";
    EXPECT_TRUE(terminal_add_output("\a", 1)) << "room again once the update is out";
}

// Every UTF-8 character whole: a lead byte has all its continuation bytes, and none stands alone.
bool whole_utf8(std::string_view bytes)
{
    std::size_t continuation = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (continuation != 0) {
            if ((byte & 0xC0) != 0x80) return false;
            --continuation;
        } else if ((byte & 0xC0) == 0x80) {
            return false;
        } else if (byte >= 0xC0) {
            continuation = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        }
    }
    return continuation == 0;
}

// Every escape sequence whole: CSI parameter and intermediate bytes up to a final byte, with no
// other byte (not even the ESC of the next sequence) in between.
bool whole_sequences(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\x1b') continue;
        if (++at == bytes.size()) return false;
        if (bytes[at] != '[') continue;  // a two-byte sequence (ESC 7, ESC 8)
        while (++at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x3F) {}
        if (at == bytes.size() || bytes[at] < 0x40 || bytes[at] > 0x7E) return false;
    }
    return true;
}

// What a terminal shows after the restore: the cursor visible, autowrap on, and no sequence or
// character left open (a letter sent next is drawn, not taken as the end of a sequence).
void expect_whole_restore(VtermScreen& screen, const std::string& received)
{
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_TRUE(whole_utf8(received)) << "a character cut short";
    EXPECT_TRUE(whole_sequences(received)) << "a sequence cut short";
    // The line end after the restore is the only control byte, besides the sequences.
    for (const TerminalPiece& piece : split_terminal_output(received)) {
        if (piece.kind == TerminalPiece::Kind::control && (piece.bytes == "\r" || piece.bytes == "\n"))
            continue;
        EXPECT_NE(piece.kind, TerminalPiece::Kind::control)
            << "a cut or stray sequence: " << testing::PrintToString(piece.bytes);
    }
    screen.feed("\x1b[1;79HXYZ");
    EXPECT_EQ(screen.cell(0, 78).text + screen.cell(0, 79).text, "XY");
    EXPECT_EQ(screen.cell(1, 0).text, "Z") << "autowrap is on again";
}

TEST_F(TerminalLoopTest, GivingBackOnAStalledLineCutsNoSequence)
{
    make_line_narrow();
    fill_busy_screen();
    terminal_present();
    ASSERT_TRUE(terminal_update_pending());
    // Nothing is read: the update cannot be finished, and the last frame never begins.
    fill_busy_screen();
    put_text(1, 1, "last frame");
    terminal_give_back(monotonic_now_ns() + 20 * ms, true, true);
    // The far end reads again: what the loop kept for it goes out, and the terminal is whole.
    deliver_update();
    expect_whole_restore(screen_, received_);
    EXPECT_NE(screen_.lines()[0].substr(0, 10), "last frame") << "a frame not begun is dropped";
}

TEST_F(TerminalLoopTest, AFatalSignalsRestoreComesAfterTheSequenceUnderWay)
{
    make_line_narrow();
    fill_busy_screen();
    terminal_present();
    ASSERT_TRUE(terminal_update_pending());
    read_far_end();  // room on the line again, the update stopped wherever the line was full
    terminal_emergency_give_back();
    read_far_end();
    expect_whole_restore(screen_, received_);
}

TEST_F(TerminalLoopTest, GivingBackSendsTheLastFrameWholeAndTakesTheAnswersOut)
{
    put_text(1, 1, "shown");
    terminal_present();
    read_far_end();
    put_text(1, 1, "last ");
    // The terminal answers the query and a key is typed; the answer comes while the loop waits.
    send_to_line(reply() + "k");
    terminal_give_back(monotonic_now_ns() + 1000 * ms, true, true);
    read_far_end();
    EXPECT_EQ(screen_.lines()[0].substr(0, 5), "last ");
    expect_whole_restore(screen_, received_);
    EXPECT_EQ(terminal_pacing().outstanding, 0);
    char byte;
    EXPECT_EQ(recv(ends_[0], &byte, 1, MSG_DONTWAIT), -1) << "what the terminal sent is thrown away";
    EXPECT_EQ(take_replies(), "") << "no query after the restore";
}

// A terminal whose first fade frames on the palette path are each answered more than two frames
// after they could reach it repaints too slowly (palette_repaint.h): its entries go back and the
// cells are drawn instead, where the link is shown to carry a frame of cells in less time than a
// palette frame takes the terminal. Where the start's questions took the link long (a far, slow
// link), cells would cost it more: the palette stays.
TEST_F(TerminalLoopTest, ATerminalSlowToRepaintItsPaletteGetsTheCellsWhereTheyCostTheLinkLess)
{
    enum class Case { at_once, late, behind_the_screen, late_on_a_slow_link };
    for (const Case answered :
         {Case::at_once, Case::late, Case::behind_the_screen, Case::late_on_a_slow_link}) {
        // Behind the screen: the first frame went out while the screen's answer was still to come
        // (a link that holds the screen's bytes); both answers come late, together, which is the
        // link's time and not the terminal's.
        SCOPED_TRACE(answered == Case::at_once             ? "answered at once"
                     : answered == Case::late              ? "answered late"
                     : answered == Case::behind_the_screen ? "queued behind the screen"
                                                           : "answered late on a slow link");
        const bool to_cells = answered == Case::late;
        terminal_loop_reset(ColourDepth::truecolour, GlyphEncoding::utf8);
        pc_set_video_mode(3);
        screen_.behave_as(terminal_kinds::urxvt);
        take_replies();
        if (answered == Case::late_on_a_slow_link) {
            // The start's questions take the link 300 ms to answer.
            terminal_hold_output(true);
            terminal_take_over();
            terminal_ask_charset();
            terminal_hold_output(false);
            read_far_end();
            const std::int64_t until = monotonic_now_ns() + 300 * ms;
            while (monotonic_now_ns() < until) terminal_wait_for_events(until);
            for (int round = 0; round < 3; ++round) {  // the questions, the read-back, the one of pairs
                reply();
                let_loop_read();
                read_far_end();
            }
        } else {
            take_over_and_answer();
        }
        for (int row = 1; row <= 25; ++row) put_text(row, 1, std::string(80, 'X'), 0x0F);
        terminal_present();
        ASSERT_NE(read_far_end().find(";15;#ffffff\x1b\\"), std::string::npos)
            << "the screen is not on the palette";
        const auto wait = [](std::int64_t wait_ns) {
            const std::int64_t until = monotonic_now_ns() + wait_ns;
            while (monotonic_now_ns() < until) terminal_wait_for_events(until);
        };
        if (answered == Case::late_on_a_slow_link) wait(300 * ms);  // the screen's bytes take it as long
        if (answered != Case::behind_the_screen) {
            reply();
            let_loop_read();
        }

        std::string after;
        for (int step = 1; step <= palette_repaint_frames; ++step) {
            for (std::uint8_t& component : pc_dac[63]) --component;  // white, one fade step down
            terminal_present();
            const std::string frame = read_far_end();
            ASSERT_NE(frame.find(";15;#"), std::string::npos) << "fade frame " << step;
            // Behind the screen, the first frame's answer comes with the screen's, 80 ms on.
            // On the slow link each frame takes the terminal 100 ms beyond the link's round trip.
            if (answered == Case::late_on_a_slow_link) wait(400 * ms);
            if (answered == Case::late || (answered == Case::behind_the_screen && step == 1)) wait(80 * ms);
            reply();
            let_loop_read();
            after = read_far_end();
        }
        if (to_cells) {
            EXPECT_NE(after.find("\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\"), std::string::npos)
                << "the entries are not given back";
            terminal_present();
            EXPECT_NE(read_far_end().find("38;2;239;239;239"), std::string::npos) << "not redrawn in cells";
        } else {
            EXPECT_EQ(after, "");
        }
        EXPECT_EQ(screen_.palette_colour(15), to_cells ? (Rgb{255, 255, 255}) : (Rgb{239, 239, 239}));
        terminal_give_back(monotonic_now_ns() + 1000 * ms, true, true);
        read_far_end();
        EXPECT_EQ(colours_not_given_back(screen_), "");
    }
}

// Every kind of terminal, as the real one treats what it does not take: the start's questions and
// read-backs show nothing on the applicant's screen and change no window title (kitty takes the
// Linux console's palette form for a title, urxvt prints its digits, GNU screen and PuTTY print a
// DECRQSS), and the end leaves none.
TEST_F(TerminalLoopTest, TheStartShowsNothingAndChangesNoTitleInAnyKindOfTerminal)
{
    for (const TerminalKind* kind : terminal_kinds::all) {
        SCOPED_TRACE(kind->name);
        terminal_loop_reset(ColourDepth::truecolour, GlyphEncoding::utf8);
        pc_set_video_mode(3);
        screen_.behave_as(*kind);
        screen_.feed("\x1b]2;the applicant's\x1b\\\x1b[H\x1b[2Japplicant$ zykeapp\r\n");
        take_replies();
        const std::vector<std::string> found = screen_.lines();
        const int column = screen_.cursor_column(), row = screen_.cursor_row();
        take_over_and_answer();
        EXPECT_EQ(screen_.lines(), found);
        EXPECT_EQ(screen_.cursor_column(), column);
        EXPECT_EQ(screen_.cursor_row(), row);
        EXPECT_EQ(screen_.title(), "the applicant's");
        terminal_give_back(monotonic_now_ns() + 1000 * ms, true, true);
        read_far_end();
        EXPECT_EQ(screen_.title(), "the applicant's");
        EXPECT_EQ(colours_not_given_back(screen_), "");
    }
}

// The first fade, before anything is drawn, on the palette path: the terminal's own entries and
// default colours (xterm's, black on white) step from their answered values to black, each
// component falling by as much as the PC's DAC has, and the defaults are the terminal's own again
// once the first screen is drawn; the cell path sends nothing for it. Every end gives them back.
TEST_F(TerminalLoopTest, TheFirstFadeFadesTheScreenAsFoundInItsOwnColours)
{
    const auto fade_dac = [](int steps) {
        for (auto& entry : pc_dac) {
            for (std::uint8_t& component : entry)
                component = static_cast<std::uint8_t>(component > steps ? component - steps : 0);
        }
    };
    for (const TerminalKind* kind : {&terminal_kinds::xterm, &terminal_kinds::konsole}) {
        SCOPED_TRACE(kind->name);
        const bool palette = kind == &terminal_kinds::xterm;
        pc_reset_display(3, 25);  // the screen as found
        terminal_loop_reset(ColourDepth::truecolour, GlyphEncoding::utf8);
        screen_.behave_as(*kind);
        take_replies();
        take_over_and_answer();

        fade_dac(10);
        terminal_present();
        const std::string frame = read_far_end();
        if (!palette) {
            EXPECT_EQ(frame, "") << "the cell path leaves the screen as found alone";
            continue;
        }
        // 10 DAC steps are 40 of 255.
        EXPECT_EQ(screen_.palette_colour(1), (Rgb{165, 0, 0}));
        EXPECT_EQ(screen_.palette_colour(7), (Rgb{189, 189, 189}));
        EXPECT_EQ(screen_.palette_colour(12), (Rgb{52, 52, 215}));
        EXPECT_EQ(screen_.default_foreground(), (Rgb{0, 0, 0}));
        EXPECT_EQ(screen_.default_background(), (Rgb{215, 215, 215}));
        EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos) << "the screen as found was drawn over";
        reply();
        let_loop_read();

        terminal_present();
        EXPECT_EQ(read_far_end(), "") << "no frame without a step";
        fade_dac(53);
        terminal_present();
        read_far_end();
        for (int index = 0; index < 16; ++index) EXPECT_EQ(screen_.palette_colour(index), (Rgb{})) << index;
        EXPECT_EQ(screen_.default_background(), (Rgb{}));
        reply();
        let_loop_read();

        // The first screen: the default colours are the terminal's own again once it is drawn
        // over the black.
        pc_set_video_mode(3);
        terminal_present();
        const std::string first_screen = read_far_end();
        const std::size_t drawn = first_screen.find("\x1b[2J"), defaults = first_screen.find("\x1b]11;");
        ASSERT_NE(drawn, std::string::npos);
        ASSERT_NE(defaults, std::string::npos);
        EXPECT_LT(drawn, defaults);
        EXPECT_EQ(screen_.default_background(), (Rgb{255, 255, 255}));
        terminal_give_back(monotonic_now_ns() + 1000 * ms, true, true);
        read_far_end();
        EXPECT_EQ(colours_not_given_back(screen_), "");
    }
}

TEST_F(TerminalLoopTest, ContinuingAfterAStopRedrawsWithoutTheRestOfTheOldUpdate)
{
    make_line_narrow();
    fill_busy_screen();
    terminal_present();
    ASSERT_TRUE(terminal_update_pending());
    const std::size_t sent_before = read_far_end().size();

    ASSERT_TRUE(signals_install());
    raise(SIGCONT);  // as after a stop from outside, in the middle of the update
    let_loop_read();
    signals_restore();
    deliver_update();  // the end of the sequence under way, if one was
    terminal_present();
    deliver_update();

    // The screen is the display, redrawn whole; the old update's rest never came: the redraw
    // alone is about as large as the old update was.
    for (const TerminalPiece& piece : split_terminal_output(received_)) {
        EXPECT_NE(piece.kind, TerminalPiece::Kind::control) << testing::PrintToString(piece.bytes);
    }
    TerminalShown fresh;
    static char full_redraw[presenter_update_max_bytes];
    presenter_reset(fresh, 25, 80);
    const std::size_t redraw =
        present_display(fresh, ColourDepth::truecolour, GlyphEncoding::utf8, full_redraw, sizeof full_redraw);
    EXPECT_LT(received_.size(), sent_before + redraw + 128);
    VtermScreen expected(25, 80);
    expected.feed(std::string_view(full_redraw, redraw));
    EXPECT_TRUE(screen_.lines() == expected.lines()) << "the redraw is not the display";
}

// Two whole runs in one process, each on a 24-row line under the form's 80x50 display: the
// first shows the notice of a window too small until its end drops it (the last frame stays as
// it is), and the second, after the resets, is a fresh run that shows it again.
TEST(TerminalLoopRuns, ASecondRunAfterTheResetsIsAFreshOne)
{
    char notice[presenter_notice_max_bytes];
    const std::string notice_text(notice, presenter_notice_text(80, 50, GlyphEncoding::utf8, notice));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        VtermScreen screen(24, 80);
        const auto read_far_end = [&] {
            char buffer[65536];
            ssize_t got;
            while ((got = recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
                screen.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
            }
        };
        line_attach(ends[0], 24, 80);
        signals_reset_flags();
        pc_reset_keyboard();
        pc_reset_display(3, 25);
        terminal_loop_reset(ColourDepth::truecolour, GlyphEncoding::utf8);
        pc_set_video_mode(3);
        pc_load_8x8_font();
        put_text(1, 1, "form");
        terminal_present();
        read_far_end();
        EXPECT_NE(screen.lines()[23].find(notice_text), std::string::npos) << screen.lines()[23];

        terminal_give_back(monotonic_now_ns() + 1000 * ms, true, true);
        read_far_end();
        EXPECT_EQ(screen.lines()[23].find(notice_text), std::string::npos) << "the end drops the notice";
        line_close();
        close(ends[0]);
        close(ends[1]);
    }
}

// The character set question and what each kind of terminal makes of it. An 8-bit terminal that
// is no CTerm is asked again after the switch to UTF-8; only one that then decodes UTF-8 gets it,
// and the end switches it back.
TEST_F(TerminalLoopTest, AnEightBitTerminalIsSwitchedToUtf8WhereItFollows)
{
    struct Case {
        const char* terminal;
        const char* attributes;  // its answer to the device attributes
        const char* first;       // to the question
        const char* second;      // to the question after the switch; nullptr: none comes
        bool switched;           // the switch to UTF-8 was sent
        bool utf8;               // the screen is drawn in UTF-8
        bool switched_back;      // the end switches back
    };
    const Case cases[] = {
        {"UTF-8 terminal", "\x1b[?62;22c", "\x1b[2;2R", nullptr, false, true, false},
        {"xterm in its Latin-1 mode", "\x1b[?64;1;22c", "\x1b[2;3R", "\x1b[2;2R", true, true, true},
        {"8-bit VT102 without UTF-8", "\x1b[?6c", "\x1b[2;3R", "\x1b[2;3R", true, false, false},
        {"8-bit VT102 whose second answer never comes", "\x1b[?6c", "\x1b[2;3R", nullptr, true, false, true},
        {"8-bit VT100 (urxvt, which prints the switch's G)", "\x1b[?1;2c", "\x1b[2;3R", nullptr, false, false,
         false},
        {"CTerm", "\x1b[=67;84;101;114;109;1;324c", "\x1b[2;3R", nullptr, false, false, false},
    };
    const std::string question = std::string("\x1b[c") + charset_probe_question;
    const std::string switch_and_question = std::string("\x1b%G") + charset_probe_question;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        terminal_loop_reset(ColourDepth::truecolour, GlyphEncoding::utf8);
        received_.clear();
        terminal_ask_charset();
        EXPECT_EQ(read_far_end(), question);
        send_to_line(std::string(c.attributes) + c.first);
        let_loop_read();
        const std::string after_first = read_far_end();
        EXPECT_EQ(after_first, c.switched ? switch_and_question : "");
        if (c.second != nullptr) {
            send_to_line(c.second);
            let_loop_read();
        }
        put_text(1, 1, "\xdb");
        terminal_present();
        const std::string update = read_far_end();
        EXPECT_EQ(update.find("\xe2\x96\x88") != std::string::npos, c.utf8) << testing::PrintToString(update);
        EXPECT_EQ(update.find('\xdb') != std::string::npos, !c.utf8) << testing::PrintToString(update);
        // The screen's own answers stand for no terminal here: only the update's is sent.
        take_replies();
        send_to_line("\x1b[0n");
        terminal_give_back(monotonic_now_ns() + 1000 * ms, true, true);
        const std::string end = read_far_end();
        const std::size_t restore = end.find(presenter_restore_terminal);
        ASSERT_NE(restore, std::string::npos) << testing::PrintToString(end);
        EXPECT_EQ(end.find("\x1b%@", restore) != std::string::npos, c.switched_back)
            << testing::PrintToString(end);
    }
}

}  // namespace
