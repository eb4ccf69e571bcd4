#include "application/form_fields.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The form's geometry written out by hand: the screen is checked against the field table and the
// form reads through it, so the table itself is pinned here.
TEST(FormFields, RowsBoxesAndWidthsAreTheFormsOwn)
{
    const struct {
        std::uint8_t row, clamp_column, width;
        const char* label;
        FieldAsked asked;
    } expected[] = {
        {4, 60, 35, "Handle", FieldAsked::always},
        {6, 60, 35, "Real Name", FieldAsked::always},
        {8, 51, 20, "Voice Phone Number", FieldAsked::always},
        {10, 65, 35, "Town / County", FieldAsked::always},
        {12, 60, 35, "Position Applying For", FieldAsked::always},
        {13, 55, 25, "How Much Work Can You Do/Month", FieldAsked::always},
        {15, 75, 50, "Groups You Have Been Or Are In", FieldAsked::always},
        {18, 40, 1, "Are You A SysOp ?", FieldAsked::always},
        {20, 60, 35, "BBS Name", FieldAsked::only_for_sysops},
        {21, 51, 20, "BBS Number", FieldAsked::only_for_sysops},
        {23, 75, 45, "Any Other Comments", FieldAsked::always},
        {24, 75, 45, "", FieldAsked::always},
        {25, 75, 45, "", FieldAsked::always},
    };
    ASSERT_EQ(form_field_count, std::size(expected));
    for (std::size_t index = 0; index < form_field_count; ++index) {
        const FieldSpec& field = form_fields[index];
        EXPECT_EQ(field.row, expected[index].row) << index;
        EXPECT_EQ(field.clamp_column, expected[index].clamp_column) << index;
        EXPECT_EQ(field.width, expected[index].width) << index;
        EXPECT_STREQ(field.label, expected[index].label) << index;
        EXPECT_EQ(field.asked, expected[index].asked) << index;
        EXPECT_EQ(field.kind, index == 7 ? FieldKind::yes_no : FieldKind::text) << index;
    }
}

}  // namespace
