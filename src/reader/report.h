#pragma once

// The four ways zykeread shows a record. Every writer takes the file name as given on the
// command line and a record that record_fault found sound.

#include <ostream>
#include <string_view>

#include "reader/record_load.h"

// The answers as the applicant meant them, under their prompts as on the form; the board
// questions only after a "Y", the three comment lines under the one prompt.
void write_answers(std::ostream& out, std::string_view file, const RecordBytes& record);

// Every slot byte for byte: its length and capacity, its characters escaped, and any non-zero
// bytes behind the length.
void write_raw(std::ostream& out, std::string_view file, const RecordBytes& record);

// One JSON object on one line; the fields are listed in zykeread(1). "format" leads each object:
// 1 for these members, raised when one changes its meaning or goes (new members may come without).
inline constexpr int json_format_version = 1;
void write_json(std::ostream& out, std::string_view file, const RecordBytes& record);

// RFC 4180: the header row, then one row per file, lines ending in CR LF.
void write_csv_header(std::ostream& out);
void write_csv_row(std::ostream& out, std::string_view file, const RecordBytes& record);
