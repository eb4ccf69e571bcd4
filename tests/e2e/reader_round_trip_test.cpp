// The group's side of a real run: zykeapp writes an application as the applicant types it, and
// zykeread --json gives back what the applicant meant.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/app_screen.h"

namespace {

// Two processes run one after the other: the first types a whole application and must exit with 0,
// then the second reads the record from the first one's directory. Each answer() names the column
// and row where the cursor must land next, so the typing keeps step with the form.
TEST(ReaderRoundTrip, ZykereadGivesBackTheTypedAnswers)
{
    PtySession app;
    ASSERT_TRUE(go_to_form(app));
    answer(app, "Kay\r", 40, 6);
    answer(app, "Jo\x7fohn Smith\r", 40, 8);
    // The arrow is a key of the answer, not an edit that vanishes: the text must come back as
    // "0114⟨Left⟩". Only the Enter after it moves on to row 10.
    app.type("0114");
    app.send(keys::left);
    answer(app, "\r", 40, 10);
    answer(app, "Sheffield\r", 40, 12);
    answer(app, "Coder\r", 40, 13);
    answer(app, "Lots\r", 40, 15);
    answer(app, "None\r", 40, 18);
    // No Enter here: the single key completes this answer and comes back as "Y".
    answer(app, "y", 40, 20);
    answer(app, "The Cave\r", 40, 21);
    answer(app, "0114 2960123\r", 40, 23);
    answer(app, "Caf\xC3\xA9 art\r", 40, 24);  // é arrives as UTF-8, is stored as CP437 0x82
    answer(app, "\r", 40, 25);
    app.type("\r");
    ASSERT_TRUE(app.wait_until(upload_shown, "the upload screen"));
    app.send("\r");
    EXPECT_EQ(app.wait_exit(), exited_with(0));

    PtyOptions options;
    options.program = ZYKEREAD_PROGRAM;
    options.arguments = {"--json", "zyke_app.Kay"};
    // The file name ends in the first three letters of the handle, here all of "Kay".
    options.working_directory = app.directory();
    PtySession read(options);
    EXPECT_EQ(read.wait_exit(), exited_with(0)) << read.standard_error();

    const nlohmann::json object = nlohmann::json::parse(read.standard_output());
    EXPECT_EQ(object["file"], "zyke_app.Kay");
    const nlohmann::json& answers = object["answers"];
    const std::pair<const char*, const char*> expected[] = {
        {"handle", "Kay"},
        {"real_name", "John Smith"},
        {"voice_phone", "0114⟨Left⟩"},
        {"town_county", "Sheffield"},
        {"position", "Coder"},
        {"work_per_month", "Lots"},
        {"groups", "None"},
        {"is_sysop", "Y"},
        {"bbs_name", "The Cave"},
        {"bbs_number", "0114 2960123"},
        {"comment_1", "Café art"},
        {"comment_2", ""},
    };
    for (const auto& [field, text] : expected) EXPECT_EQ(answers[field]["text"], text) << field;
    // The typed 0x7f is kept as 08 between 6f and 6f, so the bytes still hold the "o" that the
    // text drops, and the closing 0d.
    EXPECT_EQ(answers["real_name"]["bytes"], "4a6f086f686e20536d6974680d")
        << "the exact keys, Backspace and Enter";
}

}  // namespace
