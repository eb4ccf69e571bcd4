#include "support/vterm_screen.h"

#include <vterm.h>

#include <cctype>
#include <cstdio>
#include <utility>

namespace {

void append_utf8(std::string& text, std::uint32_t code_point)
{
    if (code_point < 0x80) {
        text += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        text += static_cast<char>(0xC0 | (code_point >> 6));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        text += static_cast<char>(0xE0 | (code_point >> 12));
        text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code_point >> 18));
        text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// A default colour is shown as the default is now: libvterm keeps the value it had when the
// cell was drawn, where a terminal repaints.
TerminalColour terminal_colour(const VTermScreen* screen, VTermColor colour, bool foreground, Rgb now_default)
{
    TerminalColour result;
    result.is_default = foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour);
    if (VTERM_COLOR_IS_INDEXED(&colour)) result.index = colour.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen, &colour);
    result.red = colour.rgb.red;
    result.green = colour.rgb.green;
    result.blue = colour.rgb.blue;
    if (result.is_default && result.index < 0) {
        result.red = now_default.red;
        result.green = now_default.green;
        result.blue = now_default.blue;
    }
    return result;
}

constexpr char escape = '\x1b';
constexpr char bell = '\a';

}  // namespace

struct VtermScreenCallbacks {
    static VtermScreen& of(void* user)
    {
        return *static_cast<VtermScreen*>(user);
    }

    static int settermprop(VTermProp prop, VTermValue* value, void* user)
    {
        VtermScreen& screen = of(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) screen.cursor_visible_ = value->boolean != 0;
        if (prop == VTERM_PROP_TITLE) screen.title_ = value->string != nullptr ? value->string : "";
        // DECSCUSR sets the blink, then the shape.
        if (prop == VTERM_PROP_CURSORBLINK) screen.cursor_shape_.blink = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) {
            screen.cursor_shape_.form =
                value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::Form::underline
                : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::Form::bar
                                                                   : CursorShape::Form::block;
            screen.cursor_shapes_.push_back(screen.cursor_shape_);
        }
        return 1;
    }
    static int bell(void* user)
    {
        ++of(user).bells_;
        return 1;
    }
    static int control(unsigned char control, void* user)
    {
        char text[16];
        std::snprintf(text, sizeof text, "C0 0x%02X", control);
        of(user).unhandled_.emplace_back(text);
        return 1;
    }
    static int csi(const char* leader, const long arguments[], int count, const char* intermediates,
                   char command, void* user)
    {
        std::string text = "CSI";
        if (leader != nullptr && *leader != '\0') {
            text += ' ';
            text += leader;
        }
        for (int i = 0; i < count; ++i) {
            text += i == 0 ? ' ' : ';';
            if (!CSI_ARG_IS_MISSING(arguments[i])) text += std::to_string(CSI_ARG(arguments[i]));
        }
        if (intermediates != nullptr && *intermediates != '\0') {
            text += ' ';
            text += intermediates;
        }
        text += ' ';
        text += command;
        of(user).unhandled_.push_back(text);
        return 1;
    }
    static int osc(const char* command, std::size_t length, void* user)
    {
        VtermScreen& screen = of(user);
        const std::string_view cut(command, length);
        // libvterm cuts a long string short; the whole of it was kept on the way in.
        const std::string_view text =
            std::string_view(screen.osc_text_).starts_with(cut) ? screen.osc_text_ : cut;
        if (!screen.take_osc(text)) screen.unhandled_.push_back("OSC " + std::string(text));
        return 1;
    }
    static void answer(const char* bytes, std::size_t length, void* user)
    {
        VtermScreen& screen = of(user);
        if (screen.captured_answers_ != nullptr) {
            screen.captured_answers_->append(bytes, length);
            return;
        }
        screen.pass_answer(std::string_view(bytes, length));
    }
    static int dcs(const char* command, std::size_t length, void* user)
    {
        of(user).unhandled_.push_back("DCS " + std::string(command, length));
        return 1;
    }
};

namespace {

const VTermScreenCallbacks screen_callbacks = {
    nullptr,                            // damage
    nullptr,                            // moverect
    nullptr,                            // movecursor
    VtermScreenCallbacks::settermprop,  // settermprop
    VtermScreenCallbacks::bell,         // bell
    nullptr,                            // resize
    nullptr,                            // sb_pushline
    nullptr,                            // sb_popline
};

const VTermParserCallbacks unrecognised_callbacks = {
    nullptr,                        // text
    VtermScreenCallbacks::control,  // control
    nullptr,                        // escape
    VtermScreenCallbacks::csi,      // csi
    VtermScreenCallbacks::osc,      // osc
    VtermScreenCallbacks::dcs,      // dcs
    nullptr,                        // resize
};

}  // namespace

VtermScreen::VtermScreen(int rows, int columns, bool utf8)
    : terminal_(vterm_new(rows, columns)), screen_(nullptr), rows_(rows), columns_(columns), utf8_(utf8)
{
    vterm_set_utf8(terminal_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(terminal_);
    vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
    vterm_screen_set_unrecognised_fallbacks(screen_, &unrecognised_callbacks, this);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(terminal_, VtermScreenCallbacks::answer, this);
    cursor_shapes_.clear();  // the power-on shape is no DECSCUSR
    keep_own_colours();
}

void VtermScreen::on_answer(std::function<void(std::string_view)> callback)
{
    on_answer_ = std::move(callback);
}

void VtermScreen::pass_answer(std::string_view bytes)
{
    if (bytes.starts_with("\x1bP") && !kind_.answers_cursor_shape) return;  // DECRQSS
    if (bytes == "\x1b[?1;2c" && !kind_.device_attributes.empty()) bytes = kind_.device_attributes;
    answer(bytes);
}

void VtermScreen::answer(std::string_view bytes)
{
    if (!kind_.answers || !answering_ || !on_answer_) return;
    if (kind_.outside_answers_delay_ms >= 0 && bytes.starts_with("\x1b]")) {
        outside_answers_.push_back(HeldAnswer{
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kind_.outside_answers_delay_ms),
            std::string(bytes)});
        return;
    }
    if (palette_repaint_ > std::chrono::milliseconds(0) &&
        (std::chrono::steady_clock::now() < repainted_at_ || !held_answers_.empty())) {
        held_answers_.push_back(HeldAnswer{repainted_at_, std::string(bytes)});
        return;
    }
    on_answer_(bytes);
}

void VtermScreen::send_due_answers()
{
    const auto now = std::chrono::steady_clock::now();
    std::size_t outside = 0;
    while (outside < outside_answers_.size() && outside_answers_[outside].due <= now) ++outside;
    const std::vector<HeldAnswer> passed_on(outside_answers_.begin(),
                                            outside_answers_.begin() + static_cast<long>(outside));
    outside_answers_.erase(outside_answers_.begin(), outside_answers_.begin() + static_cast<long>(outside));
    for (const HeldAnswer& held : passed_on) {
        if (on_answer_) on_answer_(held.bytes);
    }
    std::size_t due = 0;
    while (due < held_answers_.size() && held_answers_[due].due <= now) ++due;
    if (due == 0) return;
    const std::vector<HeldAnswer> sending(held_answers_.begin(),
                                          held_answers_.begin() + static_cast<long>(due));
    held_answers_.erase(held_answers_.begin(), held_answers_.begin() + static_cast<long>(due));
    for (const HeldAnswer& held : sending) {
        if (on_answer_) on_answer_(held.bytes);
    }
}

VTermState* VtermScreen::state() const
{
    return vterm_obtain_state(terminal_);
}

VtermScreen::~VtermScreen()
{
    vterm_free(terminal_);
}

bool VtermScreen::autowrap()
{
    std::string answer;
    captured_answers_ = &answer;
    feed("\x1b[?7$p");
    captured_answers_ = nullptr;
    return answer == "\x1b[?7;1$y";
}

void VtermScreen::feed(std::string_view bytes)
{
    repaint_counted_ = false;
    for (const char byte : bytes) scan(byte);
    pass_to_libvterm();
}

void VtermScreen::scan(char byte)
{
    switch (scan_) {
        case Scan::ground:
            if (byte == escape) {
                held_.assign(1, byte);
                scan_ = Scan::escape;
                return;
            }
            passing_ += byte;
            return;
        case Scan::escape:
            if (byte == escape) {  // the first ESC was cut short by the second
                passing_ += held_;
                return;
            }
            held_ += byte;
            if (byte == ']') {
                scan_ = Scan::string_start;
                return;
            }
            if (byte == '%' && follows_charset_switch_) {
                scan_ = Scan::charset_switch;
                return;
            }
            if (byte == 'P' && kind_.prints_device_control) {
                held_.clear();
                scan_ = Scan::printed_device_control;
                return;
            }
            passing_ += held_;
            held_.clear();
            scan_ = Scan::ground;
            return;
        case Scan::charset_switch:
            scan_ = Scan::ground;
            if (byte != 'G' && byte != '@') {
                passing_ += held_;
                held_.clear();
                scan(byte);
                return;
            }
            held_.clear();
            // What came before is drawn in the set it was sent for.
            pass_to_libvterm();
            utf8_ = byte == 'G';
            vterm_set_utf8(terminal_, utf8_ ? 1 : 0);
            return;
        case Scan::printed_device_control:
            // Its text goes to the screen; its ST, alone, to libvterm, which passes over it.
            if (byte == escape) {
                held_.assign(1, byte);
                scan_ = Scan::escape;
                return;
            }
            passing_ += byte;
            return;
        case Scan::string_start:
            if (kind_.prints_linux_palette && byte == 'P') {
                // Passed over, and the digits after it are text.
                held_.clear();
                scan_ = Scan::ground;
                return;
            }
            if (kind_.takes_linux_palette && byte == 'P') {
                held_ += byte;
                scan_ = Scan::linux_palette;
                return;
            }
            if (kind_.takes_linux_palette && byte == 'R') {
                held_.clear();
                for (int index = 0; index < 16; ++index) reset_palette_entry(index);
                scan_ = Scan::ground;
                return;
            }
            osc_text_.clear();
            scan_ = Scan::string;
            scan(byte);
            return;
        case Scan::linux_palette:
            if (std::isxdigit(static_cast<unsigned char>(byte)) != 0) {
                held_ += byte;
                if (held_.size() == 3 + 7) {
                    take_linux_palette(std::string_view(held_).substr(3));
                    held_.clear();
                    scan_ = Scan::ground;
                }
                return;
            }
            // Not the Linux console's after all: an OSC that begins with P.
            osc_text_ = held_.substr(2);
            scan_ = Scan::string;
            scan(byte);
            return;
        // A string goes to libvterm whole, in one write: libvterm 0.1.4 miscounts a string whose
        // ST is split between two writes (and throws a length of nearly 2^64 at its host).
        case Scan::string:
            if (byte == bell) {
                if (!kind_.bel_ends_strings) return;  // passed over: the string goes on
                passing_ += std::exchange(held_, std::string()) + byte;
                osc_end_.assign(1, bell);
                pass_to_libvterm();
                scan_ = Scan::ground;
                return;
            }
            held_ += byte;
            if (byte == escape) {
                scan_ = Scan::string_escape;
            } else if (osc_text_.size() < 4096) {
                osc_text_ += byte;
            }
            if (held_.size() > (1 << 16)) passing_ += std::exchange(held_, std::string());  // no end coming
            return;
        case Scan::string_escape:
            passing_ += std::exchange(held_, std::string()) + byte;
            if (byte == '\\') {
                osc_end_ = "\x1b\\";
                pass_to_libvterm();
            }
            scan_ = Scan::ground;  // any other byte ends the string and begins a sequence of its own
            return;
    }
}

// libvterm (0.1.4) garbles a UTF-8 character whose bytes come in two writes after ASCII text, as
// a terminal never would: the unfinished end of a piece waits for the next one.
void VtermScreen::pass_to_libvterm()
{
    const std::string bytes = std::exchange(passing_, std::string());
    if (!utf8_) {
        vterm_input_write(terminal_, bytes.data(), bytes.size());
        return;
    }
    utf8_carry_.append(bytes);
    std::size_t complete = utf8_carry_.size();
    for (std::size_t back = 1; back <= 3 && back <= utf8_carry_.size(); ++back) {
        const auto byte = static_cast<unsigned char>(utf8_carry_[utf8_carry_.size() - back]);
        if (byte < 0x80) break;
        if (byte < 0xC0) continue;  // a continuation byte: look further back for its lead
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        if (length > back) complete = utf8_carry_.size() - back;
        break;
    }
    vterm_input_write(terminal_, utf8_carry_.data(), complete);
    utf8_carry_.erase(0, complete);
}

void VtermScreen::resize(int rows, int columns)
{
    vterm_set_size(terminal_, rows, columns);
    rows_ = rows;
    columns_ = columns;
}

TerminalCell VtermScreen::cell(int row, int column) const
{
    VTermScreenCell found{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &found);
    TerminalCell cell;
    if (found.chars[0] == 0) {
        cell.text.push_back(' ');
    } else if (found.chars[0] != static_cast<std::uint32_t>(-1)) {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && found.chars[i] != 0; ++i) {
            append_utf8(cell.text, found.chars[i]);
        }
    }
    cell.foreground = terminal_colour(screen_, found.fg, true, default_foreground());
    cell.background = terminal_colour(screen_, found.bg, false, default_background());
    cell.blink = found.attrs.blink != 0;
    return cell;
}

std::vector<std::string> VtermScreen::lines() const
{
    std::vector<std::string> lines;
    for (int row = 0; row < rows_; ++row) {
        std::string line;
        for (int column = 0; column < columns_; ++column) line += cell(row, column).text;
        lines.push_back(line);
    }
    return lines;
}

int VtermScreen::cursor_row() const
{
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.row;
}

int VtermScreen::cursor_column() const
{
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.col;
}
