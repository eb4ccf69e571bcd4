#include "support/record_builder.h"

#include <gtest/gtest.h>

#include "application/app_record.h"
#include "application/form_fields.h"

std::string record_of(const std::vector<std::string>& answers)
{
    if (answers.size() != form_field_count) {
        ADD_FAILURE() << answers.size() << " answers for " << form_field_count << " fields";
        return {};
    }
    std::string record(app_record_size, '\0');
    for (std::size_t i = 0; i < form_field_count; ++i) {
        const FieldSpec& field = form_fields[i];
        const std::string& answer = answers[i];
        if (field.kind == FieldKind::yes_no) {
            if (answer.size() != 1)
                ADD_FAILURE() << field.record_field << ": one byte, not \"" << answer << '"';
            if (!answer.empty()) record[field.record_offset] = answer[0];
            continue;
        }
        if (answer.size() > field.width) {
            ADD_FAILURE() << field.record_field << ": " << answer.size() << " bytes for " << int{field.width};
            continue;
        }
        record[field.record_offset] = static_cast<char>(answer.size());
        record.replace(field.record_offset + 1u, answer.size(), answer);
    }
    return record;
}
