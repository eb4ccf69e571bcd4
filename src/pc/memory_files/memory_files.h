#pragma once

// The platform's files in memory, for tests: one file store that keeps the name it was created
// under and the bytes written, a record of every call in order, and faults to inject.

#include <cstddef>
#include <cstdint>

#include "pc/pc.h"

// A call to one of the PC's file operations.
using MemoryFileCall = PcFileOperation;

inline constexpr std::size_t memory_file_capacity = 4096;
inline constexpr std::size_t memory_file_call_capacity = 16;
inline constexpr int memory_file_handle = 5;  // DOS's first handle after the standard five

struct MemoryFile {
    bool exists;  // created at least once since the reset
    bool open;
    char name[64];  // as handed to pc_file_create, up to its zero byte (cut to fit)
    std::uint8_t bytes[memory_file_capacity];
    std::size_t length;
};
extern MemoryFile memory_file;

// The calls in the order made, up to memory_file_call_capacity of them; the count goes on.
extern MemoryFileCall memory_file_calls[memory_file_call_capacity];
extern std::size_t memory_file_call_count;

// The next call of that kind fails with error_number and changes nothing (a failing close still
// releases the file, as a real close does).
void memory_files_fail(MemoryFileCall call, std::uint16_t error_number);
// Every write stores at most bytes bytes and reports no error, as a nearly full disk does.
void memory_files_limit_write(std::size_t bytes);

// No file, no calls, no faults.
void memory_files_reset();
