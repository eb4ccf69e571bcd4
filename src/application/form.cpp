#include "application/form.h"

#include "application/form_input.h"
#include "application/record_file.h"
#include "console/text_console.h"
#include "stops/stops.h"

std::uint8_t field_key;

namespace {

constexpr std::uint8_t key_backspace = 8;
constexpr std::uint8_t key_enter = 13;
constexpr std::uint8_t answer_yes = 'Y';
constexpr std::uint8_t answer_no = 'N';
constexpr std::uint8_t echo_colour = 8;  // dark grey on the form's background

constexpr std::size_t slot_bytes(const FieldSpec& field)
{
    return field.kind == FieldKind::text ? std::size_t{field.width} + 1 : 1;
}

// The table lists the questions in the record's order, each slot right behind the one before and
// the last ending with the record: no cut can write outside its own slot.
constexpr bool slots_tile_the_record()
{
    std::size_t offset = 0;
    for (const FieldSpec& field : form_fields) {
        if (field.record_offset != offset) return false;
        offset += slot_bytes(field);
    }
    return offset == app_record_size;
}
static_assert(slots_tile_the_record());

constexpr const FieldSpec& yes_no_field()
{
    for (const FieldSpec& field : form_fields) {
        if (field.kind == FieldKind::yes_no) return field;
    }
    return form_fields[0];
}
static_assert(yes_no_field().kind == FieldKind::yes_no);
static_assert(yes_no_field().record_offset == offsetof(AppRecord, is_sysop));

constexpr std::size_t text_field_count()
{
    std::size_t count = 0;
    for (const FieldSpec& field : form_fields) count += field.kind == FieldKind::text ? 1 : 0;
    return count;
}

RawText raw_texts[text_field_count()];

std::uint8_t* record_slot(const FieldSpec& field)
{
    return reinterpret_cast<std::uint8_t*>(&app_record) + field.record_offset;
}

bool is_handle(const FieldSpec& field)
{
    return field.record_offset == offsetof(AppRecord, handle);
}

}  // namespace

void read_text_field(const FieldSpec& field, RawText& raw_text)
{
    const std::uint8_t row = field.row;
    goto_xy(field_first_column, row);
    // While typing fills the box, the counter is the column of the last character echoed; it
    // rises with every key but a backspace, past the clamp too, and a backspace puts the cursor
    // on its low byte (the console ignores 0 and columns past 80).
    std::int16_t counter = field_first_column - 1;
    do {
        field_key = read_key();
        echo_char(field_key);
        check_io("read_text_field");
        append_char(raw_text, field_key);
        if (field_key == key_backspace) {
            goto_xy(static_cast<std::uint8_t>(counter & 0xFF), row);
            counter = static_cast<std::int16_t>(counter - 2);
        }
        counter = static_cast<std::int16_t>(counter + 1);
        if (where_x() == field.clamp_column + 1) goto_xy(field.clamp_column, row);
    } while (field_key != key_enter);
}

void read_yes_no_field()
{
    const FieldSpec& field = yes_no_field();
    do {
        goto_xy(field_first_column, field.row);
        app_record.is_sysop = up_case(read_key());
        goto_xy(field_first_column, field.row);
        echo_char(app_record.is_sysop);
        check_io("read_yes_no_field");
    } while (app_record.is_sysop != answer_no && app_record.is_sysop != answer_yes);
}

void cut_to_width(const RawText& raw_text, const FieldSpec& field)
{
    assign_text(record_slot(field), field.width, raw_text.characters, raw_text.length);
}

void run_application_form()
{
    set_text_colour(echo_colour);
    for (RawText& raw_text : raw_texts) raw_text.length = 0;

    std::size_t text_index = 0;
    for (const FieldSpec& field : form_fields) {
        if (field.kind == FieldKind::yes_no) {
            read_yes_no_field();
            continue;
        }
        RawText& raw_text = raw_texts[text_index++];
        if (field.asked == FieldAsked::only_for_sysops && app_record.is_sysop == answer_no) continue;
        read_text_field(field, raw_text);
        // The file is named after the whole raw handle, and a create that fails ends the run
        // before the handle is stored or the second question asked.
        if (is_handle(field)) create_record_file(raw_text);
        cut_to_width(raw_text, field);
    }
    write_record_file();
}

void reset_application()
{
    field_key = 0;
    for (RawText& raw_text : raw_texts) raw_text = RawText{};
    reset_record_file();
}
