#include "application/form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/memory_files/memory_files.h"
#include "support/application_machine.h"

using namespace std::string_view_literals;

namespace {

constexpr std::uint8_t echoed = 0x08;  // dark grey on the normal black background

const FieldSpec& handle_field = form_fields[0];
const FieldSpec& real_name_field = form_fields[1];
const FieldSpec& comment_1_field = form_fields[10];

// The form's display: 80x50, echoes in colour 8, every text box drawn as the form screen draws
// it ("[" on 39, dots up to the clamp column, "]" after it) and the SysOp box on row 18.
void fresh_form()
{
    fresh_application();
    memory_files_reset();
    open_console();
    set_text_mode(0x103);
    set_text_colour(8);
    for (const FieldSpec& field : form_fields) {
        for (int column = field_bracket_column; column <= field.clamp_column + 1; ++column) {
            const char glyph = column == field_bracket_column ? '[' : column > field.clamp_column ? ']' : '.';
            pc_cell_memory[((field.row - 1) * 80 + column - 1) * 2] = static_cast<std::uint8_t>(glyph);
        }
    }
}

struct Cell {
    int column;
    int row;
    std::uint8_t character;
};

// Every cell of the 80x50 screen as before, except these, which hold their character in the
// echo colour.
void expect_screen(const std::uint8_t (&before)[8000], const std::vector<Cell>& written)
{
    std::uint8_t expected[8000];
    std::memcpy(expected, before, sizeof expected);
    for (const Cell& cell : written) {
        expected[((cell.row - 1) * 80 + cell.column - 1) * 2] = cell.character;
        expected[((cell.row - 1) * 80 + cell.column - 1) * 2 + 1] = echoed;
    }
    for (int index = 0; index < 8000; index += 2) {
        const int column = index / 2 % 80 + 1;
        const int row = index / 160 + 1;
        EXPECT_EQ(pc_cell_memory[index], expected[index])
            << "character at column " << column << ", row " << row;
        EXPECT_EQ(pc_cell_memory[index + 1], expected[index + 1])
            << "attribute at column " << column << ", row " << row;
    }
}

// One text field typed key by key: where the cursor stands after each key (after both codes of
// a key without a character code), the cells echoed and the raw text.
struct TextFieldCase {
    std::string name;
    const FieldSpec* field;
    std::vector<std::uint16_t> entries;  // keyboard entries: a character, or scan code << 8
    std::vector<std::pair<int, int>> cursor;
    std::vector<Cell>
        cells;  // what the screen shows at the end; key() and cell() count rows from the field's
    std::string raw;
    unsigned beeps = 0;

    TextFieldCase& key(std::uint16_t entry, int column, int row_below = 0)
    {
        entries.push_back(entry);
        cursor.emplace_back(column, field->row + row_below);
        return *this;
    }
    TextFieldCase& cell(int column, std::uint8_t character, int row_below = 0)
    {
        cells.push_back({column, field->row + row_below, character});
        return *this;
    }
};

std::uint8_t letter(int number)  // the number-th letter typed, 1-based: a, b, ..., z, a, ...
{
    return static_cast<std::uint8_t>('a' + (number - 1) % 26);
}

std::vector<TextFieldCase> text_field_cases()
{
    std::vector<TextFieldCase> cases;
    cases.reserve(16);  // each case is filled in through a reference before the next is added
    const auto add = [&](const char* name, const FieldSpec& field) -> TextFieldCase& {
        cases.push_back(TextFieldCase{name, &field, {}, {}, {}, {}, 0});
        return cases.back();
    };

    add("Enter alone", handle_field).key('\r', 1).raw = "\r";

    auto& jhn = add("J, o, Backspace, h, n, Enter shows Jhn", real_name_field);
    jhn.key('J', 41).key('o', 42).key(8, 41).key('h', 42).key('n', 43).key('\r', 1);
    jhn.cell(40, 'J').cell(41, 'h').cell(42, 'n').raw = "Jo\bhn\r";

    // The cursor lands on the "[" and the next key is echoed over it.
    auto& first = add("a Backspace first", real_name_field);
    first.key(8, 39).key('A', 40).key('B', 41).key('\r', 1);
    first.cell(39, 'A').cell(40, 'B').raw = "\bAB\r";

    // One column left per backspace to column 1; the counter falls on, its placements outside
    // 1-80 are ignored, until its low byte comes round to 80 (counter -176, the 216th).
    auto& walk =
        add("217 backspaces walk to column 1, then the counter's low byte wraps to 80", handle_field);
    for (int count = 1; count <= 217; ++count) {
        walk.key(8, count <= 39 ? 40 - count : count < 216 ? 1 : count == 216 ? 80 : 79);
    }
    walk.key('\r', 1).raw = std::string(217, '\b') + '\r';

    auto& full = add("21 letters, then a Backspace stays on the last dot", handle_field);
    for (int count = 1; count <= 21; ++count) full.key(letter(count), count <= 20 ? 40 + count : 60);
    full.key(8, 60).key('\r', 1);
    for (int count = 1; count <= 21; ++count) full.cell(39 + count, letter(count));
    full.raw = "abcdefghijklmnopqrstu\b\r";

    auto& beyond = add("25 letters, then Backspaces walk 64, 63, 62, 60, 60, 59", handle_field);
    for (int count = 1; count <= 25; ++count) beyond.key(letter(count), count <= 20 ? 40 + count : 60);
    beyond.key(8, 64).key(8, 63).key(8, 62).key(8, 60).key(8, 60).key(8, 59).key(8, 58).key('\r', 1);
    for (int count = 1; count <= 20; ++count) beyond.cell(39 + count, letter(count));
    beyond.cell(60, letter(25)).raw = "abcdefghijklmnopqrstuvwxy\b\b\b\b\b\b\b\r";

    auto& outside = add("a key typed right of the \"]\" is echoed there", handle_field);
    for (int count = 1; count <= 25; ++count) outside.key(letter(count), count <= 20 ? 40 + count : 60);
    outside.key(8, 64).key('Z', 65).key('\r', 1);
    for (int count = 1; count <= 20; ++count) outside.cell(39 + count, letter(count));
    outside.cell(60, letter(25)).cell(64, 'Z').raw = "abcdefghijklmnopqrstuvwxy\bZ\r";

    auto& wide =
        add("45 letters in a field clamped at 75, then Backspaces (the fifth to column 80)", comment_1_field);
    for (int count = 1; count <= 45; ++count) wide.key(letter(count), count <= 35 ? 40 + count : 75);
    wide.key(8, 74).key(8, 73).key(8, 72).key(8, 71).key(8, 80).key(8, 79).key(8, 78).key('\r', 1);
    for (int count = 1; count <= 35; ++count) wide.cell(39 + count, letter(count));
    wide.cell(75, letter(45));
    for (int count = 1; count <= 45; ++count) wide.raw += static_cast<char>(letter(count));
    wide.raw += "\b\b\b\b\b\b\b\r";

    // The bell leaves the cursor but raises the counter: the backspace after it stays put.
    auto& bell = add("Bell", real_name_field);
    bell.key('A', 41).key(7, 41).key(8, 41).key('B', 42).key('\r', 1);
    bell.cell(40, 'A').cell(41, 'B').raw = "A\a\bB\r";
    bell.beeps = 1;

    auto& line_feed =
        add("Line feed moves a row down until a Backspace brings the field's row back", real_name_field);
    line_feed.key('A', 41).key(10, 41, 1).key('B', 42, 1).key(8, 42).key('C', 43).key('\r', 1);
    line_feed.cell(40, 'A').cell(41, 'B', 1).cell(42, 'C').raw = "A\nB\bC\r";

    // Both codes of the left arrow are echoed and counted: the backspace returns to column 41.
    auto& arrow = add("a cursor key is 0 and its scan code", handle_field);
    arrow.key(75 << 8, 42).key(8, 41).key('\r', 1);
    arrow.cell(40, 0).cell(41, 'K').raw = "\0K\b\r"sv;

    auto& control = add("Tab, Escape and Ctrl+C are echoed as glyphs", handle_field);
    control.key(9, 41).key(27, 42).key(3, 43).key('\r', 1);
    control.cell(40, 9).cell(41, 27).cell(42, 3).raw = "\t\x1b\x03\r";

    auto& many = add("300 letters: the raw text keeps the first 255, the Enter not among them", handle_field);
    for (int count = 1; count <= 300; ++count) many.key(letter(count), count <= 20 ? 40 + count : 60);
    many.key('\r', 1);
    for (int count = 1; count <= 20; ++count) many.cell(39 + count, letter(count));
    many.cell(60, letter(300));
    for (int count = 1; count <= 255; ++count) many.raw += static_cast<char>(letter(count));

    return cases;
}

TEST(ReadTextField, FollowsTheCursorKeyByKey)
{
    for (const TextFieldCase& c : text_field_cases()) {
        SCOPED_TRACE(c.name);
        // The cursor after key n is where it stands when the field waits for key n + 1.
        for (std::size_t typed = 1; typed <= c.entries.size(); ++typed) {
            fresh_form();
            for (std::size_t index = 0; index < typed; ++index) memory_type_entry(c.entries[index]);
            RawText raw_text{};
            if (typed < c.entries.size()) {
                EXPECT_THROW(read_text_field(*c.field, raw_text), MemoryOutOfKeys);
            } else {
                read_text_field(*c.field, raw_text);
            }
            EXPECT_EQ(where_x(), c.cursor[typed - 1].first) << "after key " << typed;
            EXPECT_EQ(console.cursor_y, c.cursor[typed - 1].second) << "after key " << typed;
            if (testing::Test::HasFailure()) return;
        }

        fresh_form();
        std::uint8_t before[8000];
        std::memcpy(before, pc_cell_memory, sizeof before);
        for (const std::uint16_t entry : c.entries) memory_type_entry(entry);
        RawText raw_text{};
        read_text_field(*c.field, raw_text);
        expect_screen(before, c.cells);
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(raw_text.characters), raw_text.length),
                  c.raw);
        EXPECT_EQ(memory_beeps, c.beeps);
        EXPECT_EQ(field_key, '\r');
    }
}

TEST(ReadYesNoField, AcceptsOnlyNOrYUpperCased)
{
    const struct {
        const char* what;
        std::vector<std::uint16_t> entries;  // the keys before and including the answer
        std::uint8_t answer;
    } cases[] = {
        {"y", {'y'}, 'Y'},
        {"n", {'n'}, 'N'},
        {"Y after other keys", {'q', '1', 0xE9, 'Y'}, 'Y'},
        {"Enter, Backspace and Line feed move the cursor only until it is put back", {'\r', 8, 10, 'n'}, 'N'},
        {"Shift+F6: 0 is rejected, then its scan code 89 is the letter Y", {89 << 8}, 'Y'},
        {"Alt+F7: 0, then 110, the letter n", {110 << 8}, 'N'},
        {"F1: 0 and 59 (\";\") both rejected", {59 << 8, 'n'}, 'N'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_form();
        std::uint8_t before[8000];
        std::memcpy(before, pc_cell_memory, sizeof before);
        for (const std::uint16_t entry : c.entries) memory_type_entry(entry);
        memory_type_key('z');  // never read: the answer ends the question
        read_yes_no_field();
        EXPECT_EQ(app_record.is_sysop, c.answer);
        EXPECT_EQ(memory_keys_left(), 1u);
        EXPECT_EQ(where_x(), 41);
        EXPECT_EQ(console.cursor_y, 18);
        expect_screen(before, {{40, 18, c.answer}});
    }
}

TEST(ReadYesNoField, ShowsARejectedKeyUpperCasedAndAsksAgainOnColumn40)
{
    fresh_form();
    memory_type_key('q');
    EXPECT_THROW(read_yes_no_field(), MemoryOutOfKeys);
    EXPECT_EQ(pc_cell_memory[((18 - 1) * 80 + 40 - 1) * 2], 'Q');
    EXPECT_EQ(where_x(), 40);
    EXPECT_EQ(console.cursor_y, 18);
}

// An echo cannot fail, but each is followed by the error check all the same.
TEST(FormFields, CheckForErrorsAfterEachEcho)
{
    const struct {
        void (*read_field)();
        const char* message;
    } cases[] = {
        {[] {
             RawText raw_text{};
             read_text_field(real_name_field, raw_text);
         },
         "Runtime error 002 at read_text_field.\r\n"},
        {read_yes_no_field, "Runtime error 002 at read_yes_no_field.\r\n"},
    };
    for (const auto& c : cases) {
        fresh_form();
        pending_error = 2;
        memory_type_text("yy");
        int status = -1;
        try {
            c.read_field();
        } catch (const MemoryProgramEnded& ended) {
            status = ended.status;
        }
        EXPECT_EQ(status, 2);
        EXPECT_EQ(std::string(memory_standard_output, memory_standard_output_length), c.message);
        EXPECT_EQ(memory_keys_left(), 1u) << "stopped after the first echo";
    }
}

TEST(CutToWidth, KeepsTheFirstWidthBytesAndNothingBehindThem)
{
    fresh_form();
    std::memset(&app_record, 0xAA, sizeof app_record);
    cut_to_width(raw_text_of("Raven\r"), handle_field);
    EXPECT_EQ(record_bytes().substr(0, 8), "\x06Raven\r\xAA"sv)
        << "the bytes behind the text are not written";
    cut_to_width(raw_text_of(std::string(40, 'x')), real_name_field);
    EXPECT_EQ(record_bytes().substr(36, 37), "\x23" + std::string(35, 'x') + "\xAA");
}

// ---------------------------------------------------------------------------------------------
// The whole form.

int run_form()
{
    try {
        run_application_form();
    } catch (const MemoryProgramEnded& ended) {
        return ended.status;
    }
    return -1;
}

std::string file_contents()
{
    return {reinterpret_cast<const char*>(memory_file.bytes), memory_file.length};
}

// The record as a reader of the file meets it: every slot at its offset, with its length byte,
// the zero bytes behind the text left as they are.
std::string record_fixture(std::initializer_list<std::pair<std::size_t, std::string_view>> slots)
{
    std::string record(438, '\0');
    for (const auto& [offset, bytes] : slots) record.replace(offset, bytes.size(), bytes);
    return record;
}

const std::string_view groups_50 = "Fairlight, Razor 1911, Crest, Future Crew, ACiD, Q";  // exactly 50
const std::string_view comment_44 = "Likes ANSI, ASCII and the odd VGA tune too!!";       // 44

TEST(ApplicationForm, FillsTheRecordAndWritesItAfterTheLastAnswer)
{
    ASSERT_EQ(groups_50.size(), 50u);
    ASSERT_EQ(comment_44.size(), 44u);
    fresh_form();
    std::uint8_t before[8000];
    std::memcpy(before, pc_cell_memory, sizeof before);

    memory_type_text("Raven\r");                                 // handle
    memory_type_text("\r");                                      // real name: Enter alone
    memory_type_text("01632 960123 ext 99\r");                   // voice phone: 19 of 20
    memory_type_text("Royal Tunbridge Wells, Kent, England\r");  // town: 36, more than 35
    memory_type_text("Cx\boder\r");                              // position, with a backspace
    memory_type_text("2");                                       // work per month, then Up
    memory_type_extended(72);
    memory_type_text("\r");
    memory_type_text(groups_50.data());  // groups: exactly 50
    memory_type_text("\r");
    memory_type_text("x");  // SysOp: rejected, then n
    memory_type_text("n");
    memory_type_text("Hello\r");  // comments
    memory_type_text("\r");
    memory_type_text(comment_44.data());
    memory_type_text("\r");

    EXPECT_EQ(run_form(), -1);
    EXPECT_EQ(memory_keys_left(), 0u);

    const std::string expected = record_fixture({
        {0, "\x06Raven\r"sv},
        {36, "\x01\r"sv},
        {72,
         "\x14"
         "01632 960123 ext 99\r"sv},
        {93,
         "\x23"
         "Royal Tunbridge Wells, Kent, Englan"sv},
        {129,
         "\x08"
         "Cx\boder\r"sv},
        {165,
         "\x04"
         "2\0H\r"sv},
        {191,
         "\x32"
         "Fairlight, Razor 1911, Crest, Future Crew, ACiD, Q"sv},
        {242, "N"sv},
        {300, "\x06Hello\r"sv},
        {346, "\x01\r"sv},
        {392,
         "\x2D"
         "Likes ANSI, ASCII and the odd VGA tune too!!\r"sv},
    });
    EXPECT_EQ(file_contents(), expected);
    EXPECT_EQ(record_bytes(), expected);
    EXPECT_STREQ(memory_file.name, "zyke_app.Rav");
    EXPECT_FALSE(memory_file.open);
    EXPECT_EQ(memory_file_call_count, 4u) << "create, write, sync, close";

    // Rows 20 and 21, the board's boxes, are not visited after "N".
    for (int index = (20 - 1) * 160; index < 21 * 160; ++index) {
        ASSERT_EQ(pc_cell_memory[index], before[index])
            << "byte " << index % 160 << " of row " << index / 160 + 1;
    }
    EXPECT_EQ(where_x(), 1);
    EXPECT_EQ(console.cursor_y, 25);
}

TEST(ApplicationForm, SysopAnsweredWithEnterAloneInTheBoardFields)
{
    fresh_form();
    for (int field = 1; field <= 7; ++field) memory_type_key('\r');
    memory_type_key('y');
    for (int field = 9; field <= 13; ++field) memory_type_key('\r');

    EXPECT_EQ(run_form(), -1);
    EXPECT_EQ(memory_keys_left(), 0u);
    EXPECT_STREQ(memory_file.name, "zyke_app.___");
    EXPECT_EQ(file_contents(), record_fixture({
                                   {0, "\x01\r"sv},
                                   {36, "\x01\r"sv},
                                   {72, "\x01\r"sv},
                                   {93, "\x01\r"sv},
                                   {129, "\x01\r"sv},
                                   {165, "\x01\r"sv},
                                   {191, "\x01\r"sv},
                                   {242, "Y"sv},
                                   {243, "\x01\r"sv},
                                   {279, "\x01\r"sv},
                                   {300, "\x01\r"sv},
                                   {346, "\x01\r"sv},
                                   {392, "\x01\r"sv},
                               }));
}

TEST(ApplicationForm, BreakAfterTheHandleLeavesTheFileCreatedAndEmpty)
{
    fresh_form();
    memory_type_text("Raven\r");
    memory_type_text("Ed");
    memory_type_break();
    EXPECT_EQ(run_form(), 255);
    EXPECT_TRUE(memory_file.exists);
    EXPECT_STREQ(memory_file.name, "zyke_app.Rav");
    EXPECT_EQ(memory_file.length, 0u);
    EXPECT_TRUE(memory_file.open) << "the stop leaves the file for the operating system to close";
    EXPECT_EQ(memory_file_call_count, 1u);
}

TEST(ApplicationForm, FailedCreateStopsRightAfterTheHandlesEnter)
{
    fresh_form();
    memory_files_fail(MemoryFileCall::create, 5);
    memory_type_text("Raven\r");
    memory_type_text("Smith\r");
    EXPECT_EQ(run_form(), 5);
    EXPECT_EQ(std::string(memory_standard_output, memory_standard_output_length),
              "Runtime error 005 at create_record_file.\r\n");
    EXPECT_EQ(memory_keys_left(), 6u) << "the second question is never asked";
    EXPECT_EQ(app_record.handle.length, 0) << "the handle is stored only after the create";
    EXPECT_EQ(where_x(), 1);
    EXPECT_EQ(console.cursor_y, 4);
    EXPECT_FALSE(memory_file.exists);
}

}  // namespace
