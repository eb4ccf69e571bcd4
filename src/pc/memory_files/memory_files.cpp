#include "pc/memory_files/memory_files.h"

#include <cstring>

MemoryFile memory_file;
MemoryFileCall memory_file_calls[memory_file_call_capacity];
std::size_t memory_file_call_count;

namespace {

std::uint16_t injected_errors[pc_file_operation_count];
std::size_t write_limit;
bool write_limited;

// Records the call and hands back the fault injected for it, once.
std::uint16_t take_call(MemoryFileCall call)
{
    if (memory_file_call_count < memory_file_call_capacity) memory_file_calls[memory_file_call_count] = call;
    ++memory_file_call_count;
    std::uint16_t& injected = injected_errors[static_cast<std::size_t>(call)];
    const std::uint16_t error_number = injected;
    injected = 0;
    return error_number;
}

bool handle_is_open(int handle)
{
    return memory_file.open && handle == memory_file_handle;
}

}  // namespace

void memory_files_fail(MemoryFileCall call, std::uint16_t error_number)
{
    injected_errors[static_cast<std::size_t>(call)] = error_number;
}

void memory_files_limit_write(std::size_t bytes)
{
    write_limit = bytes;
    write_limited = true;
}

void memory_files_reset()
{
    memory_file = MemoryFile{};
    memory_file_call_count = 0;
    for (std::uint16_t& injected : injected_errors) injected = 0;
    write_limit = 0;
    write_limited = false;
}

std::uint16_t pc_file_create(const char* name, int& handle)
{
    const std::uint16_t error_number = take_call(MemoryFileCall::create);
    if (error_number != 0) return error_number;
    std::size_t length = 0;
    while (name[length] != '\0' && length < sizeof memory_file.name - 1) {
        memory_file.name[length] = name[length];
        ++length;
    }
    memory_file.name[length] = '\0';
    memory_file.exists = true;
    memory_file.open = true;
    memory_file.length = 0;
    handle = memory_file_handle;
    return 0;
}

std::uint16_t pc_file_write(int handle, const std::uint8_t* bytes, std::size_t count, std::size_t& stored)
{
    stored = 0;
    const std::uint16_t error_number = take_call(MemoryFileCall::write);
    if (error_number != 0) return error_number;
    if (!handle_is_open(handle)) return dos_invalid_handle;
    std::size_t taken = count;
    if (write_limited && taken > write_limit) taken = write_limit;
    if (taken > memory_file_capacity - memory_file.length) taken = memory_file_capacity - memory_file.length;
    std::memcpy(memory_file.bytes + memory_file.length, bytes, taken);
    memory_file.length += taken;
    stored = taken;
    return 0;
}

std::uint16_t pc_file_sync(int handle)
{
    const std::uint16_t error_number = take_call(MemoryFileCall::sync);
    if (error_number != 0) return error_number;
    return handle_is_open(handle) ? 0 : dos_invalid_handle;
}

std::uint16_t pc_file_empty(int handle)
{
    const std::uint16_t error_number = take_call(MemoryFileCall::empty);
    if (error_number != 0) return error_number;
    if (!handle_is_open(handle)) return dos_invalid_handle;
    memory_file.length = 0;
    return 0;
}

std::uint16_t pc_file_close(int handle)
{
    const std::uint16_t error_number = take_call(MemoryFileCall::close);
    if (!handle_is_open(handle)) return error_number != 0 ? error_number : dos_invalid_handle;
    memory_file.open = false;
    return error_number;
}
