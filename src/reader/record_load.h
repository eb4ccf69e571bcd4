#pragma once

// Reading an application record file and telling whether it is one.

#include <array>
#include <cstdint>
#include <string>

#include "application/app_record.h"

using RecordBytes = std::array<std::uint8_t, app_record_size>;

// Empty when the 438 bytes are an application record as the program writes it: every length
// byte within its slot's capacity and the SysOp answer "Y" or "N". Otherwise the first fault, in
// the order of the record, in words.
std::string record_fault(const RecordBytes& record);

// What an empty file says, after "zykeread: NAME: ". The program creates the record file when the
// handle has been typed and writes it at the end, so an ordinary file of no bytes is an
// application broken off in between: not a fault of the file, and not a reason to fail.
inline constexpr const char* empty_record_text =
    "an empty record: the application was broken off before it was written";

// Reads the file at path into record. Returns an empty text, or why the file is not a record
// ("not an application record: ...") or cannot be read ("cannot read: ..."), or
// empty_record_text for an ordinary file of no bytes.
std::string load_record(const char* path, RecordBytes& record);
