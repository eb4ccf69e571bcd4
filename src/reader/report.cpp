#include "reader/report.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "application/form_fields.h"
#include "reader/answer_text.h"

namespace {

// One answer's bytes in the record: a slot's characters, or the one SysOp byte.
struct Answer {
    const FieldSpec& field;
    const char* name;
    const std::uint8_t* characters;
    std::size_t length;
    bool asked;
};

Answer answer(const RecordBytes& record, std::size_t index)
{
    const FieldSpec& field = form_fields[index];
    const bool asked = field.asked == FieldAsked::always || record[offsetof(AppRecord, is_sysop)] == 'Y';
    const std::uint8_t* at = record.data() + field.record_offset;
    if (field.kind == FieldKind::yes_no) return {field, form_fields[index].record_field, at, 1, asked};
    return {field, form_fields[index].record_field, at + 1, at[0], asked};
}

// The widest of one text member of the field table, for lining the answers up.
consteval std::size_t longest(const char* FieldSpec::*text)
{
    std::size_t longest_length = 0;
    for (const FieldSpec& field : form_fields) {
        std::size_t length = 0;
        while ((field.*text)[length] != '\0') ++length;
        if (length > longest_length) longest_length = length;
    }
    return longest_length;
}

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string right_aligned(const std::string& text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string csv_quoted(const std::string& text)
{
    std::string out = "\"";
    for (char character : text) {
        if (character == '"') out += '"';
        out += character;
    }
    return out + "\"";
}

// A spreadsheet takes a cell that opens with = + - @ (or a tab or CR) as a formula, and an
// applicant chooses every answer: such a cell is opened with an apostrophe, which spreadsheets
// read as "text follows", and quoted.
bool opens_like_a_formula(const std::string& text)
{
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string csv_cell(const std::string& text)
{
    if (opens_like_a_formula(text)) return csv_quoted("'" + text);
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    return csv_quoted(text);
}

}  // namespace

void write_answers(std::ostream& out, std::string_view file, const RecordBytes& record)
{
    out << printable_name(file) << '\n';
    std::string unlabelled_gap;  // empty comment lines, shown only if a later one holds text
    for (std::size_t index = 0; index < form_field_count; ++index) {
        const Answer shown = answer(record, index);
        if (!shown.asked) continue;
        const std::string text = meant_text(shown.characters, shown.length);
        if (*shown.field.label == '\0') {
            if (text.empty()) {
                unlabelled_gap += '\n';
            } else {
                out << unlabelled_gap << "  " << padded("", longest(&FieldSpec::label) + 2) << text << '\n';
                unlabelled_gap.clear();
            }
            continue;
        }
        const std::string prompt = std::string(shown.field.label) + ":";
        if (text.empty()) {
            out << "  " << prompt << '\n';
        } else {
            out << "  " << padded(prompt, longest(&FieldSpec::label) + 2) << text << '\n';
        }
    }
}

void write_raw(std::ostream& out, std::string_view file, const RecordBytes& record)
{
    out << printable_name(file) << '\n';
    for (std::size_t index = 0; index < form_field_count; ++index) {
        const Answer shown = answer(record, index);
        std::string size;
        if (shown.field.kind == FieldKind::text) {
            size = std::to_string(shown.length) + "/" + std::to_string(shown.field.width);
        }
        out << "  " << padded(shown.name, longest(&FieldSpec::record_field) + 1)
            << padded(right_aligned(size, 5), 7) << quoted_bytes(shown.characters, shown.length);
        if (shown.field.kind == FieldKind::text) {
            // A record that the program wrote holds zeros there; anything else is shown in full.
            const std::uint8_t* rest = shown.characters + shown.length;
            std::size_t rest_length = shown.field.width - shown.length;
            while (rest_length > 0 && rest[rest_length - 1] == 0) --rest_length;
            if (rest_length > 0) out << "  beyond the length: " << quoted_bytes(rest, rest_length);
        }
        out << '\n';
    }
}

void write_json(std::ostream& out, std::string_view file, const RecordBytes& record)
{
    out << "{\"format\":" << json_format_version << ",\"file\":" << json_string(file) << ",\"record\":\""
        << hex_bytes(record.data(), record.size()) << "\",\"answers\":{";
    for (std::size_t index = 0; index < form_field_count; ++index) {
        const Answer shown = answer(record, index);
        const bool cut = shown.field.kind == FieldKind::text && shown.length == shown.field.width &&
                         !ends_with_enter(shown.characters, shown.length);
        out << (index == 0 ? "" : ",") << json_string(shown.name)
            << ":{\"prompt\":" << json_string(shown.field.label)
            << ",\"asked\":" << (shown.asked ? "true" : "false")
            << ",\"text\":" << json_string(meant_text(shown.characters, shown.length)) << ",\"bytes\":\""
            << hex_bytes(shown.characters, shown.length) << "\",\"cut\":" << (cut ? "true" : "false") << "}";
    }
    out << "}}\n";
}

void write_csv_header(std::ostream& out)
{
    out << "file";
    for (const FieldSpec& field : form_fields) out << ',' << field.record_field;
    out << "\r\n";
}

void write_csv_row(std::ostream& out, std::string_view file, const RecordBytes& record)
{
    out << csv_cell(printable_name(file));
    for (std::size_t index = 0; index < form_field_count; ++index) {
        const Answer shown = answer(record, index);
        out << ',' << (shown.asked ? csv_cell(meant_text(shown.characters, shown.length)) : "");
    }
    out << "\r\n";
}
