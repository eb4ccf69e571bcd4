#pragma once

// The record file: "zyke_app." plus three characters taken from the handle, in the current
// directory, holding the one 438-byte AppRecord. Created as soon as the handle is typed, written
// and closed after the last answer. A failed file operation stops the program (check_io).

#include <array>
#include <cstdint>

#include "application/length_prefixed.h"

using FileExtension = std::array<std::uint8_t, 3>;

// The first three bytes of the handle's raw text (its Enter included) when it holds four or more;
// a shorter raw text gets underscores in front until it is four bytes long, and the first three
// of those are the extension. Key codes go in unchanged. No side effects.
FileExtension derive_file_extension(const RawText& handle_raw_text);

// Creates (or truncates) the file named after the handle's whole raw text. Returns only when the
// file is open; any failure ends the program with the error number.
void create_record_file(const RawText& handle_raw_text);

// Writes app_record in one write, flushes it to the device and closes the file. Returns only when
// all three succeeded; the file counts as closed once the close was tried.
void write_record_file();

// Whether the record file is open (from create_record_file until write_record_file closes it).
bool record_file_is_open();

// app_record zero-filled and no record file, as at program start, for tests.
void reset_record_file();
