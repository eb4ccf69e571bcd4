#include "support/fade_trial.h"

#include <chrono>
#include <thread>

namespace {

using Clock = LinkSession::Clock;
using namespace std::chrono_literals;

std::string text_at(const VtermScreen& s, int x, int y, int length)
{
    // Positions here are 1-based, column first, while cell() takes a 0-based row and column: (21,
    // 19) reads cell(18, 20).
    std::string text;
    for (int column = x; column < x + length; ++column) text += s.cell(y - 1, column - 1).text;
    return text;
}

bool cursor_at(const VtermScreen& s, int x, int y)
{
    return s.cursor_visible() && s.cursor_column() == x - 1 && s.cursor_row() == y - 1;
}

bool intro_waits(const VtermScreen& s)
{
    return text_at(s, 21, 19, 39) == "ZyKE Productions Membership Application" && cursor_at(s, 1, 1);
}

bool form_waits_on_handle(const VtermScreen& s)
{
    // Column 80, row 50 is the last cell of the default 50 by 80 screen, so the form does not
    // count as shown until its bottom right corner is there too.
    return text_at(s, 29, 4, 6) == "Handle" && text_at(s, 80, 50, 1) == "┘" && cursor_at(s, 40, 4);
}

bool last_comment_typed(const VtermScreen& s)
{
    // "Bye" fills columns 40 to 42, so the cursor rests at 43 once the last letter has been
    // echoed.
    return text_at(s, 40, 25, 3) == "Bye" && cursor_at(s, 43, 25);
}

bool upload_waits(const VtermScreen& s)
{
    return text_at(s, 29, 5, 22) == "That Was The Hard Part" && cursor_at(s, 1, 1);
}

// How long the link must be quiet before a timed key: over ssh nothing of an SSH packet shows
// until all of it has come, and at 9.6 KB/s a packet of 4 KB (the palette path's redraw of the
// intro) takes 430 ms, so a shorter quiet took the intro as settled while its redraw came.
constexpr auto before_key_quiet = 1000ms;

// The next screen's own bytes: from the start of the update that clears the terminal for it (a
// change of mode), to the end of what came. Every frame of the fade before it is left out.
std::size_t next_screen_bytes(const std::string& delivered, std::size_t from)
{
    const std::size_t erase = delivered.rfind("\x1b[2J");
    if (erase == std::string::npos || erase < from) return 0;
    std::size_t start = delivered.rfind("\x1b[?2026h", erase);
    if (start == std::string::npos || start < from) start = erase;
    return delivered.size() - start;
}

// Sends the key 0.5 ms after one of the program's frame starts, then waits for the next screen
// and for the link to go quiet. The cell at (x, y) is a bright one of the screen that fades: each
// new level of its foreground is a frame of the fade that reached the terminal.
ScreenChange time_screen_change(LinkSession& link, std::string_view key,
                                bool (*next_screen)(const VtermScreen&), int x, int y)
{
    ScreenChange change;
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 70.0));
    const auto frames_so_far = (Clock::now() - link.first_read()) / frame + 1;
    std::this_thread::sleep_until(link.first_read() + frames_so_far * frame + 500us);
    const std::size_t delivered_before = link.bytes_delivered();
    const Clock::time_point sent = Clock::now();
    link.send(key);
    const auto level_at = [&] {
        const TerminalColour colour = link.screen().cell(y - 1, x - 1).foreground;
        return colour.red + colour.green + colour.blue;
    };
    int level = level_at();
    bool fade_over = false;
    const Clock::time_point deadline = sent + 180s;
    while (!next_screen(link.screen()) && Clock::now() < deadline) {
        link.pump(1ms);
        const int now_level = level_at();
        // A fade only dims; what brightens or comes after black is the next screen arriving.
        if (!fade_over && now_level < level && !next_screen(link.screen())) ++change.frames_seen;
        if (now_level > level) fade_over = true;
        level = now_level;
    }
    change.shown = next_screen(link.screen());
    link.settle(300ms, 180s);
    change.seconds = std::chrono::duration<double>(link.last_delivery() - sent).count();
    change.bytes = link.bytes_delivered() - delivered_before;
    change.screen_bytes = next_screen_bytes(link.delivered(), delivered_before);
    change.cells = whole_screen_cells(link.screen());
    change.shown = change.shown && next_screen(link.screen());
    return change;
}

}  // namespace

std::vector<std::string> whole_screen_cells(const VtermScreen& s)
{
    std::vector<std::string> cells;
    for (int row = 0; row < s.rows(); ++row) {
        for (int column = 0; column < s.columns(); ++column) {
            const TerminalCell cell = s.cell(row, column);
            const auto rgb = [](const TerminalColour& c) {
                return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
            };
            cells.push_back("row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
                            ": " + cell.text + " " + rgb(cell.foreground) + " on " + rgb(cell.background) +
                            (cell.blink ? " blinking" : ""));
        }
    }
    // The cursor goes last, so first_difference reports it only when all the cells agree.
    cells.push_back("cursor at column " + std::to_string(s.cursor_column() + 1) + ", row " +
                    std::to_string(s.cursor_row() + 1) + (s.cursor_visible() ? ", visible" : ", hidden"));
    return cells;
}

std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // Besides reporting the mismatch, this keeps b[i] in range in the loop below.
    if (a.size() != b.size()) return "screens of different sizes";
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return a[i] + " | " + b[i];
    }
    return "";
}

FadeTrial run_fade_trial(const LinkOptions& options)
{
    FadeTrial trial;
    LinkSession link(options);
    if (!link.error().empty()) {
        trial.error = link.error();
        return trial;
    }
    if (!link.wait_until(intro_waits, 60s)) {
        trial.error = "no intro";
        return trial;
    }
    link.settle(before_key_quiet);

    trial.intro_to_form = time_screen_change(link, " ", form_waits_on_handle, 21, 19);
    if (!trial.intro_to_form.shown) {
        trial.error = "no form";
        return trial;
    }
    // A whole application but the last Enter, in one go, as pasted.
    link.send("Raven\rJohn\r0163\rLeeds\rArtist\rTwo\rNone\rnHi\r\rBye");
    if (!link.wait_until(last_comment_typed, 60s)) {
        trial.error = "the answers did not all come back";
        return trial;
    }
    link.settle(before_key_quiet);

    trial.form_to_upload = time_screen_change(link, "\r", upload_waits, 29, 4);
    if (!trial.form_to_upload.shown) {
        trial.error = "no upload screen";
        return trial;
    }
    link.send(" ");
    const Clock::time_point last_key = Clock::now();
    trial.end = link.wait_exit(60s);
    trial.seconds_to_end = std::chrono::duration<double>(Clock::now() - last_key).count();
    trial.lines_at_end = link.screen().lines();
    trial.answer_bytes = link.answers_sent();
    trial.colours_left = colours_not_given_back(link.screen());
    return trial;
}

BreakTrial run_break_in_fade(const LinkOptions& options, int levels)
{
    BreakTrial trial;
    LinkSession link(options);
    if (!link.error().empty()) {
        trial.error = link.error();
        return trial;
    }
    if (!link.wait_until(intro_waits, 60s)) {
        trial.error = "no intro";
        return trial;
    }
    link.settle(300ms);
    const auto level_at = [&] {
        // The same cell as column 21, row 19 in the full trial, here already 0-based.
        const TerminalColour colour = link.screen().cell(18, 20).foreground;
        return colour.red + colour.green + colour.blue;
    };
    link.send(" ");
    int level = level_at(), seen = 0;
    const Clock::time_point deadline = Clock::now() + 60s;
    while (seen < levels && Clock::now() < deadline) {
        link.pump(1ms);
        // Only a drop counts. Nothing is pumped between the two calls of level_at, so the level
        // stored next is the one just compared.
        if (level_at() < level) ++seen;
        level = level_at();
    }
    if (seen < levels) {
        trial.error = "the fade did not come";
        return trial;
    }
    link.send("\x03");
    trial.end = link.wait_exit(60s);
    trial.colours_left = colours_not_given_back(link.screen());
    return trial;
}
