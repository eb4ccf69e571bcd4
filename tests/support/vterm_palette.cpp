// The terminal's palette and default colours as the terminal kinds treat them: OSC 4, 10, 11,
// 104, 110 and 111 (which libvterm hands to its host), and the Linux console's ESC ] P.

#include <vterm.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "support/vterm_screen.h"

namespace {

std::vector<std::string_view> fields_of(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t semicolon = text.find(';');
        fields.push_back(text.substr(0, semicolon));
        if (semicolon == std::string_view::npos) return fields;
        text.remove_prefix(semicolon + 1);
    }
}

std::optional<int> number_of(std::string_view text, int base = 10)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// One channel of 1-4 hex digits, scaled to 8 bits as X11 does.
std::optional<std::uint8_t> channel_of(std::string_view digits)
{
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    const std::optional<int> value = number_of(digits, 16);
    if (!value) return std::nullopt;
    const int top = (1 << (4 * digits.size())) - 1;
    return static_cast<std::uint8_t>((*value * 255 + top / 2) / top);
}

// rgb:R/G/B (1-4 hex digits a channel) or #RRGGBB; anything else (a colour's name) is not taken.
std::optional<Rgb> colour_of(std::string_view text)
{
    if (text.starts_with("#") && text.size() == 7) {
        const auto red = number_of(text.substr(1, 2), 16), green = number_of(text.substr(3, 2), 16),
                   blue = number_of(text.substr(5, 2), 16);
        if (!red || !green || !blue) return std::nullopt;
        return Rgb{static_cast<std::uint8_t>(*red), static_cast<std::uint8_t>(*green),
                   static_cast<std::uint8_t>(*blue)};
    }
    if (!text.starts_with("rgb:")) return std::nullopt;
    text.remove_prefix(4);
    const std::size_t first = text.find('/');
    const std::size_t second = first == std::string_view::npos ? first : text.find('/', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto red = channel_of(text.substr(0, first));
    const auto green = channel_of(text.substr(first + 1, second - first - 1));
    const auto blue = channel_of(text.substr(second + 1));
    if (!red || !green || !blue) return std::nullopt;
    return Rgb{*red, *green, *blue};
}

std::string decimal(Rgb colour)
{
    return std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
           std::to_string(colour.blue);
}

std::string rgb_text(Rgb colour, int digits)
{
    char text[32];
    if (digits == 2) {
        std::snprintf(text, sizeof text, "rgb:%02x/%02x/%02x", colour.red, colour.green, colour.blue);
    } else {
        std::snprintf(text, sizeof text, "rgb:%04x/%04x/%04x", colour.red * 0x101, colour.green * 0x101,
                      colour.blue * 0x101);
    }
    return text;
}

VTermColor vterm_colour(Rgb colour)
{
    VTermColor result;
    vterm_color_rgb(&result, colour.red, colour.green, colour.blue);
    return result;
}

Rgb rgb_of(VTermColor colour)
{
    return Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

}  // namespace

std::string colours_not_given_back(const VtermScreen& screen)
{
    std::string differences;
    const auto compare = [&](const std::string& what, Rgb now, Rgb own) {
        if (now == own) return;
        if (!differences.empty()) differences += "; ";
        differences += what + " is " + decimal(now) + ", its own " + decimal(own);
    };
    const TerminalKind& kind = screen.kind();
    for (int index = 0; index < 16; ++index) {
        compare("entry " + std::to_string(index), screen.palette_colour(index),
                kind.palette[static_cast<std::size_t>(index)]);
    }
    compare("the default foreground", screen.default_foreground(), kind.foreground);
    compare("the default background", screen.default_background(), kind.background);
    return differences;
}

void VtermScreen::behave_as(const TerminalKind& kind)
{
    kind_ = kind;
    if (!kind.has_colours) {
        keep_own_colours();
        return;
    }
    for (int index = 0; index < 16; ++index) reset_palette_entry(index);
    set_default_colours(kind.foreground, kind.background);
}

void VtermScreen::keep_own_colours()
{
    for (int index = 0; index < 16; ++index)
        kind_.palette[static_cast<std::size_t>(index)] = palette_colour(index);
    kind_.foreground = default_foreground();
    kind_.background = default_background();
}

Rgb VtermScreen::palette_colour(int index) const
{
    VTermColor colour;
    vterm_state_get_palette_color(state(), index, &colour);
    return rgb_of(colour);
}

Rgb VtermScreen::default_foreground() const
{
    VTermColor foreground, background;
    vterm_state_get_default_colors(state(), &foreground, &background);
    return rgb_of(foreground);
}

Rgb VtermScreen::default_background() const
{
    VTermColor foreground, background;
    vterm_state_get_default_colors(state(), &foreground, &background);
    return rgb_of(background);
}

void VtermScreen::set_palette_entry(int index, Rgb colour)
{
    const VTermColor entry = vterm_colour(colour);
    vterm_state_set_palette_color(state(), index, &entry);
    ++palette_sets_;
    if (palette_repaint_ > std::chrono::milliseconds(0) && !repaint_counted_) {
        repainted_at_ = std::max(repainted_at_, std::chrono::steady_clock::now()) + palette_repaint_;
        repaint_counted_ = true;
    }
}

void VtermScreen::reset_palette_entry(int index)
{
    const VTermColor entry = vterm_colour(kind_.palette[static_cast<std::size_t>(index)]);
    vterm_state_set_palette_color(state(), index, &entry);
}

void VtermScreen::set_default_colours(Rgb foreground, Rgb background)
{
    VTermColor fg = vterm_colour(foreground), bg = vterm_colour(background);
    vterm_state_set_default_colors(state(), &fg, &bg);
}

std::string VtermScreen::answer_end() const
{
    return kind_.answer_end.empty() ? osc_end_ : std::string(kind_.answer_end);
}

bool VtermScreen::take_osc(std::string_view text)
{
    if (kind_.titles_linux_palette && text.starts_with("P")) {
        title_ = std::string(text);
        return true;
    }
    const std::size_t semicolon = text.find(';');
    const std::optional<int> number = number_of(text.substr(0, semicolon));
    const std::string_view rest = semicolon == std::string_view::npos ? "" : text.substr(semicolon + 1);
    if (!number) return false;
    if (*number == 4) return take_palette_osc(rest);
    if (*number == 104) {
        if (!kind_.takes_palette_reset) return false;
        if (rest.empty()) {
            for (int index = 0; index < 16; ++index) reset_palette_entry(index);
            return true;
        }
        for (const std::string_view field : fields_of(rest)) {
            const std::optional<int> index = number_of(field);
            if (index && *index >= 0 && *index < 16) reset_palette_entry(*index);
        }
        return true;
    }
    if (*number == 10 || *number == 11) return take_default_colour_osc(*number, rest);
    if (*number == 110 || *number == 111) {
        if (!kind_.takes_default_colours) return false;
        const bool foreground = *number == 110;
        set_default_colours(foreground ? kind_.foreground : default_foreground(),
                            foreground ? default_background() : kind_.background);
        return true;
    }
    return false;
}

bool VtermScreen::take_palette_osc(std::string_view pairs)
{
    if (!kind_.takes_palette && !kind_.answers_palette) return false;
    const std::vector<std::string_view> fields = fields_of(pairs);
    if (kind_.palette_pairs_max > 0 && fields.size() > 2 * static_cast<std::size_t>(kind_.palette_pairs_max))
        return true;
    for (std::size_t at = 0; at + 1 < fields.size(); at += 2) {
        const std::optional<int> index = number_of(fields[at]);
        if (!index || *index < 0 || *index > 255) continue;
        if (fields[at + 1] == "?") {
            if (!kind_.answers_palette || *index >= 16) continue;
            const std::string entry = kind_.answer_names_entry ? std::to_string(*index) + ";" : "";
            answer("\x1b]4;" + entry + rgb_text(palette_colour(*index), kind_.answer_digits) + answer_end());
        } else if (kind_.takes_palette && *index < 16) {
            if (const std::optional<Rgb> colour = colour_of(fields[at + 1]))
                set_palette_entry(*index, *colour);
        }
    }
    return true;
}

// OSC 10 ; a ; b sets (or asks) the foreground, then the background, as xterm takes it.
bool VtermScreen::take_default_colour_osc(int number, std::string_view values)
{
    if (!kind_.takes_default_colours && !kind_.answers_default_colours) return false;
    for (const std::string_view value : fields_of(values)) {
        if (number > 11) break;
        const bool foreground = number == 10;
        if (value == "?") {
            if (kind_.answers_default_colours && !(foreground && kind_.passes_on_background_alone)) {
                const std::string end = kind_.default_colour_answer_end.empty()
                                            ? answer_end()
                                            : std::string(kind_.default_colour_answer_end);
                answer(
                    "\x1b]" + std::to_string(number) + ";" +
                    rgb_text(foreground ? default_foreground() : default_background(), kind_.answer_digits) +
                    end);
            }
        } else if (kind_.takes_default_colours) {
            if (const std::optional<Rgb> colour = colour_of(value)) {
                set_default_colours(foreground ? *colour : default_foreground(),
                                    foreground ? default_background() : *colour);
            }
        }
        ++number;
    }
    return true;
}

void VtermScreen::take_linux_palette(std::string_view digits)
{
    const auto index = number_of(digits.substr(0, 1), 16);
    const auto red = number_of(digits.substr(1, 2), 16), green = number_of(digits.substr(3, 2), 16),
               blue = number_of(digits.substr(5, 2), 16);
    if (!index || !red || !green || !blue) return;
    set_palette_entry(*index, Rgb{static_cast<std::uint8_t>(*red), static_cast<std::uint8_t>(*green),
                                  static_cast<std::uint8_t>(*blue)});
}
