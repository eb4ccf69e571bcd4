// zykeread's checks and reports on arbitrary bytes. The first 438 bytes are checked as a record
// as they are; then they are made into a sound record (each length byte brought within its
// capacity, the SysOp byte made "Y" or "N"), and the bytes after them are its file name. Every
// report of it must be printable (no control byte, no C1, UTF-8 only) and must give the record
// back: --json byte for byte and as meant, --raw byte for byte, --csv as meant.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "application/form_fields.h"
#include "reader/answer_text.h"
#include "reader/record_load.h"
#include "reader/report.h"
#include "support/output_checks.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

struct Slot {
    const std::uint8_t* characters;
    std::size_t length;
};

Slot slot_of(const RecordBytes& record, const FieldSpec& field)
{
    const std::uint8_t* at = record.data() + field.record_offset;
    if (field.kind == FieldKind::yes_no) return {at, 1};
    return {at + 1, at[0]};
}

bool asked(const RecordBytes& record, const FieldSpec& field)
{
    return field.asked == FieldAsked::always || record[offsetof(AppRecord, is_sysop)] == 'Y';
}

void check_json(const std::string& json, const std::string& name, const RecordBytes& record)
{
    check(terminal_safety_fault(json, false).empty());
    check(json.find('\n') == json.size() - 1);
    const nlohmann::json object = nlohmann::json::parse(json);
    check(object["record"] == hex_bytes(record.data(), record.size()));
    if (object["file"] != name) check(printable_name(name).find("\\x") != std::string::npos);
    for (std::size_t index = 0; index < form_field_count; ++index) {
        const FieldSpec& field = form_fields[index];
        const Slot slot = slot_of(record, field);
        const nlohmann::json& answer = object["answers"][form_fields[index].record_field];
        check(answer["bytes"] == hex_bytes(slot.characters, slot.length));
        check(answer["text"] == meant_text(slot.characters, slot.length));
        check(answer["asked"] == asked(record, field));
        check(answer["prompt"] == field.label);
    }
}

// The length of the quoted string that opens a line of --raw, its closing quote included.
std::size_t first_quoted_length(const std::string& line)
{
    for (std::size_t at = 1; at < line.size(); ++at) {
        if (line[at] == '\\')
            ++at;
        else if (line[at] == '"')
            return at + 1;
    }
    return line.size();
}

void check_raw(const std::string& raw, const RecordBytes& record)
{
    check(terminal_safety_fault(raw, false).empty());
    std::istringstream lines(raw);
    std::string line;
    std::getline(lines, line);
    for (std::size_t index = 0; index < form_field_count; ++index) {
        const FieldSpec& field = form_fields[index];
        check(static_cast<bool>(std::getline(lines, line)));
        std::istringstream words(line);
        std::string name;
        words >> name;
        check(name == form_fields[index].record_field);
        if (field.kind == FieldKind::text) {
            std::string size;
            words >> size;
            check(size == std::to_string(record[field.record_offset]) + "/" + std::to_string(field.width));
        }
        std::string quoted;
        words >> std::ws;
        std::getline(words, quoted);
        // The slot's text ends at its first unescaped quote: the text itself may hold the words
        // that introduce the bytes beyond the length.
        quoted.resize(first_quoted_length(quoted));
        const Slot slot = slot_of(record, field);
        check(unquote_raw(quoted) ==
              std::string(reinterpret_cast<const char*>(slot.characters), slot.length));
    }
    check(!std::getline(lines, line));
}

// What a spreadsheet cell holds for text: text that opens like a formula gets an apostrophe.
std::string as_cell(const std::string& text)
{
    const bool formula =
        !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    return formula ? "'" + text : text;
}

void check_csv(const std::string& csv, const std::string& name, const RecordBytes& record)
{
    check(terminal_safety_fault(csv, true).empty());
    const auto rows = parse_csv(csv);
    check(rows.size() == 1 && rows[0].size() == 1 + form_field_count);
    check(rows[0][0] == as_cell(printable_name(name)));
    for (std::size_t index = 0; index < form_field_count; ++index) {
        const FieldSpec& field = form_fields[index];
        const Slot slot = slot_of(record, field);
        check(rows[0][1 + index] ==
              (asked(record, field) ? as_cell(meant_text(slot.characters, slot.length)) : ""));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RecordBytes record{};
    std::memcpy(record.data(), data, size < record.size() ? size : record.size());
    const bool sound = record_fault(record).empty();

    bool repaired = false;
    for (const FieldSpec& field : form_fields) {
        std::uint8_t& byte = record[field.record_offset];
        const std::uint8_t before = byte;
        if (field.kind == FieldKind::yes_no) {
            if (byte != 'Y' && byte != 'N') byte = (byte & 1) ? 'Y' : 'N';
        } else if (byte > field.width) {
            byte = static_cast<std::uint8_t>(byte % (field.width + 1));
        }
        repaired = repaired || byte != before;
    }
    check(record_fault(record).empty());
    check(sound == !repaired);

    const std::string name =
        size > record.size()
            ? std::string(reinterpret_cast<const char*>(data) + record.size(), size - record.size())
            : std::string("zyke_app.fuz");
    std::ostringstream answers;
    write_answers(answers, name, record);
    check(terminal_safety_fault(answers.str(), false).empty());

    std::ostringstream raw;
    write_raw(raw, name, record);
    check_raw(raw.str(), record);

    std::ostringstream json;
    write_json(json, name, record);
    check_json(json.str(), name, record);

    std::ostringstream csv;
    write_csv_row(csv, name, record);
    check_csv(csv.str(), name, record);

    // Answers longer than any slot, straight from the input.
    check(terminal_safety_fault(meant_text(data, size), false).empty());
    check(terminal_safety_fault(printable_name(name), false).empty());
    return 0;
}
