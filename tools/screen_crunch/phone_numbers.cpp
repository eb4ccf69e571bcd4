/*
 * Swaps the telephone numbers a parsed screen source is drawn with for the configured ones,
 * rewriting its cells in place. For each number slot the row is first checked against the drawn
 * number: position, colours and room. The configured number is then checked, and the row is
 * blanked and written again, centred. The same colouring code serves the check and the redraw, so
 * a change to it must be matched by the colour layers of the sources. The slots must come from
 * parse_screen_source, which makes sure that their rows reach their last column.
 */
#include "screen_crunch/phone_numbers.h"

#include "screen_crunch/board_phone_rule.h"

namespace {

constexpr std::uint8_t dark_grey = 0x08;
constexpr std::uint8_t light_grey = 0x07;
constexpr std::uint8_t white = 0x0F;

bool allowed_character(std::uint8_t character)
{
    // Converted once, on the first call. In code page 437 each character is a single byte, so one
    // find per byte settles the matter, even for characters that take several bytes in UTF-8.
    static const std::string allowed = utf8_to_cp437(board_phone_characters, "cmake/board_phone_rule.cmake");
    return allowed.find(static_cast<char>(character)) != std::string::npos;
}

// The longest number of this form that the rule lets the configure step accept.
std::size_t rule_longest(PhoneForm form)
{
    return form == PhoneForm::national ? board_phone_national_longest : board_phone_international_longest;
}

const char* form_name(PhoneForm form)
{
    return form == PhoneForm::national ? "national" : "international";
}

// Area code, two middle dots, local number: the ends glow dark grey, light grey; the dots are
// dark grey; the rest is white.
std::uint8_t national_attribute(std::string_view number, std::size_t at)
{
    // Needs a number that is not empty, or the subtraction wraps; the caller's loop runs only over
    // existing characters.
    const std::size_t last = number.size() - 1;
    // The ends are tested before the dots, so position decides first. In twelve characters, 0 and
    // 11 are dark grey and 1 and 10 light grey; a number of one or two characters is dark grey
    // throughout.
    if (at == 0 || at == last) return dark_grey;
    if (at == 1 || at + 1 == last) return light_grey;
    if (static_cast<std::uint8_t>(number[at]) == middle_dot) return dark_grey;
    return white;
}

}  // namespace

std::string phone_number_problem(std::string_view number, std::size_t room)
{
    if (number.empty()) return "it is empty";
    for (const char c : number) {
        if (!allowed_character(static_cast<std::uint8_t>(c))) {
            return std::string("it may hold only ") + board_phone_characters_in_words;
        }
    }
    // The 2 stands for one blank at each side. Adding it to the size, rather than taking it from
    // room, keeps a room below 2 from wrapping. With room 16, 14 characters pass and 15 are
    // refused.
    if (number.size() + 2 > room) {
        return "it is " + std::to_string(number.size()) + " characters long and its row has room for " +
               (room >= 2 ? std::to_string(room - 2) : std::string("none"));
    }
    return {};
}

std::vector<std::uint8_t> phone_number_attributes(PhoneForm form, std::string_view number)
{
    std::vector<std::uint8_t> attributes(number.size(), white);
    if (form == PhoneForm::national) {
        for (std::size_t at = 0; at < number.size(); ++at) attributes[at] = national_attribute(number, at);
        return attributes;
    }
    // Word by word, like the words before it: a group begins after a space and at each "+" or
    // "-"; its first character is dark grey, its second light grey, the rest white.
    std::size_t in_group = 0;
    // "+49 30-12" gives dark, light, white for "+49", then dark, light for "30", then dark, light,
    // white for "-12". The space keeps the initial white and only restarts the count.
    for (std::size_t at = 0; at < number.size(); ++at) {
        const char c = number[at];
        if (c == ' ') {
            in_group = 0;
            continue;
        }
        if (c == '+' || c == '-') in_group = 0;
        attributes[at] = in_group == 0 ? dark_grey : in_group == 1 ? light_grey : white;
        ++in_group;
    }
    return attributes;
}

void place_phone_numbers(ScreenSource& source, std::string_view national, std::string_view international)
{
    // Slots are rewritten one after another, so a throw at the second leaves the first already
    // replaced.
    for (const NumberSlot& slot : source.numbers) {
        const std::string where =
            source.file_name + ": the " + form_name(slot.form) + " number in row " + std::to_string(slot.row);
        SourceRow& cells = source.row_cells[static_cast<std::size_t>(slot.row - 1)];
        // Columns count from 1 and both ends belong to the slot: columns 2-79 give first 1 and
        // width 78.
        const std::size_t first = static_cast<std::size_t>(slot.first_column - 1);
        const std::size_t width = static_cast<std::size_t>(slot.last_column - slot.first_column + 1);

        // The row's text as drawn: from its first to its last character between the lines.
        std::size_t text_start = width;
        std::size_t text_end = 0;
        for (std::size_t k = 0; k < width; ++k) {
            if (cells[first + k].character == ' ') continue;
            if (text_start == width) text_start = k;
            text_end = k + 1;
        }
        if (text_start == width) throw SourceError(where + ": the row holds no text");
        const std::size_t text_length = text_end - text_start;
        std::string text;
        for (std::size_t k = text_start; k < text_end; ++k)
            text.push_back(static_cast<char>(cells[first + k].character));
        // The length is compared first because the subtraction after it would wrap for a text
        // shorter than the drawn number.
        if (text.size() < slot.drawn.size() ||
            text.compare(text.size() - slot.drawn.size(), std::string::npos, slot.drawn) != 0) {
            throw SourceError(where + ": the row's text does not end with the number it is drawn with");
        }
        // An odd blank goes to the right: a text of 21 in width 78 starts at 28 and leaves 29
        // after it. The redraw below divides in the same way, so putting the drawn number back
        // would not move the text.
        if (text_start != (width - text_length) / 2) {
            throw SourceError(where + ": the row's text is not centred between columns " +
                              std::to_string(slot.first_column) + " and " + std::to_string(slot.last_column));
        }
        const std::size_t prefix_length = text.size() - slot.drawn.size();
        const std::vector<std::uint8_t> drawn_attributes = phone_number_attributes(slot.form, slot.drawn);
        // Blanks are passed over because their foreground does not show, so the source may give
        // them any code.
        for (std::size_t k = 0; k < slot.drawn.size(); ++k) {
            const SourceCell& cell = cells[first + text_start + prefix_length + k];
            if (cell.character != ' ' && cell.attribute != drawn_attributes[k]) {
                throw SourceError(where + ": the drawn number's colours are not the ones its rule gives");
            }
        }

        // The configure step refuses numbers by the same rule; the row must leave just the room
        // the rule counts on, with a blank beside each line.
        if (width - prefix_length != rule_longest(slot.form) + 2) {
            throw SourceError(
                where + ": the row has room for a number of " +
                std::to_string(width - prefix_length >= 2 ? width - prefix_length - 2 : 0) +
                " characters, and the rule for the board's numbers (cmake/board_phone_rule.cmake) "
                "counts on " +
                std::to_string(rule_longest(slot.form)));
        }

        const std::string_view number = slot.form == PhoneForm::national ? national : international;
        const std::string problem = phone_number_problem(number, width - prefix_length);
        if (!problem.empty()) {
            throw SourceError(std::string(form_name(slot.form)) + " number \"" + std::string(number) +
                              "\" cannot be drawn: " + problem);
        }

        // A copy, because the next loop blanks the cells it is taken from. It keeps each cell's
        // own colours, whatever they are.
        const SourceRow prefix(
            cells.begin() + static_cast<std::ptrdiff_t>(first + text_start),
            cells.begin() + static_cast<std::ptrdiff_t>(first + text_start + prefix_length));
        // Blanks the whole width, so nothing of a longer or differently placed old text stays
        // behind.
        for (std::size_t k = 0; k < width; ++k)
            cells[first + k] = SourceCell{' ', mode_set_blank_attribute, true};
        const std::size_t new_length = prefix_length + number.size();
        // The number passed the room check, so new_length is at most width - 2 and at least one
        // blank remains on either side.
        const std::size_t start = first + (width - new_length) / 2;
        for (std::size_t k = 0; k < prefix_length; ++k) cells[start + k] = prefix[k];
        const std::vector<std::uint8_t> attributes = phone_number_attributes(slot.form, number);
        for (std::size_t k = 0; k < number.size(); ++k) {
            const auto character = static_cast<std::uint8_t>(number[k]);
            cells[start + prefix_length + k] = character == ' '
                                                   ? SourceCell{' ', mode_set_blank_attribute, true}
                                                   : SourceCell{character, attributes[k], false};
        }
    }
}
