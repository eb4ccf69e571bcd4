#pragma once

// The record's thirteen answers as the reader names them: the form's own field table (prompt,
// slot offset and capacity, when the question is asked) plus the name of each record field, the
// names zykeread's --raw, --json and --csv output use.

#include <cstddef>
#include <cstdint>

#include "application/app_record.h"
#include "application/form_fields.h"

struct RecordFieldName {
    std::uint16_t record_offset;
    const char* name;
};

inline constexpr RecordFieldName record_field_names[] = {
    {offsetof(AppRecord, handle), "handle"},
    {offsetof(AppRecord, real_name), "real_name"},
    {offsetof(AppRecord, voice_phone), "voice_phone"},
    {offsetof(AppRecord, town_county), "town_county"},
    {offsetof(AppRecord, position), "position"},
    {offsetof(AppRecord, work_per_month), "work_per_month"},
    {offsetof(AppRecord, groups), "groups"},
    {offsetof(AppRecord, is_sysop), "is_sysop"},
    {offsetof(AppRecord, bbs_name), "bbs_name"},
    {offsetof(AppRecord, bbs_number), "bbs_number"},
    {offsetof(AppRecord, comment_1), "comment_1"},
    {offsetof(AppRecord, comment_2), "comment_2"},
    {offsetof(AppRecord, comment_3), "comment_3"},
};

static_assert(sizeof record_field_names / sizeof record_field_names[0] == form_field_count);

consteval bool names_follow_form_fields()
{
    for (std::size_t index = 0; index < form_field_count; ++index) {
        if (record_field_names[index].record_offset != form_fields[index].record_offset) return false;
    }
    return true;
}
static_assert(names_follow_form_fields(), "one name per form field, in the form's order");
