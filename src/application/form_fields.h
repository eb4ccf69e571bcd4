#pragma once

// The form's questions, in the order asked: where each is drawn on the form screen and where its
// answer goes in the record. The form screen's drawing is checked against this same table, so
// the boxes on the screen and the input that fills them cannot disagree.

#include <cstddef>
#include <cstdint>

#include "application/app_record.h"

enum class FieldKind : std::uint8_t { text, yes_no };
enum class FieldAsked : std::uint8_t { always, only_for_sysops };

struct FieldSpec {
    std::uint8_t row;
    std::uint8_t clamp_column;  // the box's last dot; the yes/no box has its one dot on 40
    std::uint8_t width;         // capacity of the record field
    std::uint16_t record_offset;
    FieldKind kind;
    FieldAsked asked;
    const char* label;         // the prompt, ending in column 34; empty for the comment lines
    const char* record_field;  // the record field's name, as the group's reader shows it
};

inline constexpr std::uint8_t field_bracket_column = 39;  // "[" before the dots
inline constexpr std::uint8_t field_first_column = 40;    // the first dot, where typing starts
inline constexpr std::uint8_t field_label_last_column = 34;

inline constexpr FieldSpec form_fields[] = {
    {4, 60, 35, offsetof(AppRecord, handle), FieldKind::text, FieldAsked::always, "Handle", "handle"},
    {6, 60, 35, offsetof(AppRecord, real_name), FieldKind::text, FieldAsked::always, "Real Name",
     "real_name"},
    {8, 51, 20, offsetof(AppRecord, voice_phone), FieldKind::text, FieldAsked::always, "Voice Phone Number",
     "voice_phone"},
    {10, 65, 35, offsetof(AppRecord, town_county), FieldKind::text, FieldAsked::always, "Town / County",
     "town_county"},
    {12, 60, 35, offsetof(AppRecord, position), FieldKind::text, FieldAsked::always, "Position Applying For",
     "position"},
    {13, 55, 25, offsetof(AppRecord, work_per_month), FieldKind::text, FieldAsked::always,
     "How Much Work Can You Do/Month", "work_per_month"},
    {15, 75, 50, offsetof(AppRecord, groups), FieldKind::text, FieldAsked::always,
     "Groups You Have Been Or Are In", "groups"},
    {18, 40, 1, offsetof(AppRecord, is_sysop), FieldKind::yes_no, FieldAsked::always, "Are You A SysOp ?",
     "is_sysop"},
    {20, 60, 35, offsetof(AppRecord, bbs_name), FieldKind::text, FieldAsked::only_for_sysops, "BBS Name",
     "bbs_name"},
    {21, 51, 20, offsetof(AppRecord, bbs_number), FieldKind::text, FieldAsked::only_for_sysops, "BBS Number",
     "bbs_number"},
    {23, 75, 45, offsetof(AppRecord, comment_1), FieldKind::text, FieldAsked::always, "Any Other Comments",
     "comment_1"},
    {24, 75, 45, offsetof(AppRecord, comment_2), FieldKind::text, FieldAsked::always, "", "comment_2"},
    {25, 75, 45, offsetof(AppRecord, comment_3), FieldKind::text, FieldAsked::always, "", "comment_3"},
};

inline constexpr std::size_t form_field_count = sizeof form_fields / sizeof form_fields[0];
