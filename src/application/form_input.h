#pragma once

// The form's two kinds of question, one key at a time, and the step that stores an answer.

#include <cstdint>

#include "application/form_fields.h"
#include "application/length_prefixed.h"

// The key just read in a text field; 0 before the first.
extern std::uint8_t field_key;

// Reads keys into the box of field until Enter, echoing each and appending it to raw_text (empty
// on entry; the first 255 bytes are kept). A backspace only moves the cursor, by a column counter
// that runs independently of it; a clamp holds the cursor inside the box.
void read_text_field(const FieldSpec& field, RawText& raw_text);

// Asks the SysOp question on row 18 until the answer, upper-cased, is "N" or "Y", and leaves it in
// app_record.is_sysop.
void read_yes_no_field();

// The field's record slot := raw_text cut to the field's width.
void cut_to_width(const RawText& raw_text, const FieldSpec& field);

// The form, the record and the record file as at program start, for tests.
void reset_application();
