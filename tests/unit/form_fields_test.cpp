#include "application/form_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "application/form.h"
#include "pc/memory_files/memory_files.h"
#include "screens/screens.h"
#include "support/application_machine.h"

namespace {

// The form's questions as the applicant meets them, written out by hand: the row of each, its
// label, its box on the form screen (the dots from column 40 to the last one), and the slot of
// the record file that takes the answer (its offset and capacity).
struct Question {
    int row;
    const char* label;  // ends in column 34; the comment lines have none
    int last_dot;
    std::size_t offset;
    std::size_t capacity;
};

constexpr Question questions[] = {
    {4, "Handle", 60, 0, 35},
    {6, "Real Name", 60, 36, 35},
    {8, "Voice Phone Number", 51, 72, 20},
    {10, "Town / County", 65, 93, 35},
    {12, "Position Applying For", 60, 129, 35},
    {13, "How Much Work Can You Do/Month", 55, 165, 25},
    {15, "Groups You Have Been Or Are In", 75, 191, 50},
    {18, "Are You A SysOp ?", 40, 242, 1},
    {20, "BBS Name", 60, 243, 35},
    {21, "BBS Number", 51, 279, 20},
    {23, "Any Other Comments", 75, 300, 45},
    {24, "", 75, 346, 45},
    {25, "", 75, 392, 45},
};
constexpr std::size_t sysop_question = 7;

std::string row_text(int row, int first_column, int last_column)
{
    std::string text;
    for (int column = first_column; column <= last_column; ++column)
        text += static_cast<char>(char_at(column, row));
    return text;
}

// An answer of its own for each question, three characters longer than its slot.
std::string answer_for(std::size_t question)
{
    static constexpr std::string_view characters =
        "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string answer;
    for (std::size_t k = 0; k < questions[question].capacity + 3; ++k)
        answer += characters[(question * 5 + k) % characters.size()];
    return answer;
}

// The form screen drawn as the program draws it, then every question answered: a SysOp ("y"),
// so that the board's two questions are asked too.
TEST(FormFields, EachQuestionIsAskedOnItsRowAndItsAnswerFillsItsSlot)
{
    fresh_application();
    memory_files_reset();
    open_console();
    set_text_mode(0x103);
    decode_crunched_screen(form_screen.bytes, cell_memory(), form_screen.length);
    for (const Question& question : questions) {
        const std::string label = question.label;
        EXPECT_EQ(row_text(question.row, 35 - static_cast<int>(label.size()), 34), label)
            << "row " << question.row;
        const std::string dots(static_cast<std::size_t>(question.last_dot - 39), '\xFA');
        EXPECT_EQ(row_text(question.row, 39, question.last_dot + 1), "[" + dots + "]")
            << "row " << question.row;
    }

    for (std::size_t question = 0; question < std::size(questions); ++question) {
        if (question == sysop_question) {
            memory_type_key('y');
            continue;
        }
        memory_type_text(answer_for(question).c_str());
        memory_type_key('\r');
    }
    try {
        run_application_form();
    } catch (const MemoryProgramEnded& ended) {
        FAIL() << "the form ended the program with status " << int{ended.status};
    }
    EXPECT_EQ(memory_keys_left(), 0u) << "not every question was asked";

    const std::string_view file(reinterpret_cast<const char*>(memory_file.bytes), memory_file.length);
    ASSERT_EQ(file.size(), 438u);
    EXPECT_EQ(row_text(18, 39, 41), "[Y]");
    EXPECT_EQ(file[242], 'Y');
    for (std::size_t question = 0; question < std::size(questions); ++question) {
        if (question == sysop_question) continue;
        const Question& asked = questions[question];
        SCOPED_TRACE(testing::Message() << "row " << asked.row);
        const std::string answer = answer_for(question);
        // The box shows the answer as far as its last dot, which shows the last key typed.
        const std::size_t shown = static_cast<std::size_t>(asked.last_dot - 40);
        EXPECT_EQ(row_text(asked.row, 40, asked.last_dot + 1), answer.substr(0, shown) + answer.back() + "]");
        // The slot takes as much of the answer as it holds, behind its length byte.
        EXPECT_EQ(static_cast<std::size_t>(file[asked.offset]), asked.capacity);
        EXPECT_EQ(file.substr(asked.offset + 1, asked.capacity), answer.substr(0, asked.capacity));
    }
    EXPECT_STREQ(memory_file.name, ("zyke_app." + answer_for(0).substr(0, 3)).c_str());
}

}  // namespace
