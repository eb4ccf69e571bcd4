#pragma once

// The record a whole run stores, built from the form's own field table: each answer in its
// field's slot (the length byte, the bytes as typed, zeros to the slot's end), the SysOp answer as
// its one byte. A test writes the answers as the keys gave them; the layout comes from the table.

#include <string>
#include <vector>

// One answer for each field of form_fields, in the order asked (an unasked field's is ""). An
// answer that does not fit its field fails the test.
std::string record_of(const std::vector<std::string>& answers);
