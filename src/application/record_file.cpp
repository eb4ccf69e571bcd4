#include "application/record_file.h"

#include "pc/pc.h"
#include "stops/stops.h"

AppRecord app_record;

namespace {

// "zyke_app." and three characters, zero-terminated.
constexpr char name_prefix[] = "zyke_app.";
constexpr std::size_t name_prefix_length = sizeof name_prefix - 1;
constexpr std::size_t record_file_name_size = name_prefix_length + 3 + 1;

struct RecordFile {
    int handle;
    bool open;
    FileExtension extension;
    char name[record_file_name_size];
};
RecordFile record_file;

// pending_error is never cleared: only a failure writes it.
void note_failure(std::uint16_t error_number)
{
    if (error_number != 0) pending_error = error_number;
}

// The record is empty or whole: after a failed write or fsync, whatever part of it reached the
// file is cut away before the error stop. The error stays the one that stopped the write; a
// failure to cut is not reported over it.
void empty_after_failure(std::uint16_t error_number)
{
    if (error_number != 0) static_cast<void>(pc_file_empty(record_file.handle));
}

// The name as the file system will read it: up to its first zero byte.
bool name_holds_slash(const char* name)
{
    for (; *name != '\0'; ++name) {
        if (*name == '/') return true;
    }
    return false;
}

}  // namespace

FileExtension derive_file_extension(const RawText& handle_raw_text)
{
    constexpr std::size_t padded_length = 4;
    const std::size_t length = handle_raw_text.length;
    if (length >= padded_length) {
        return {handle_raw_text.characters[0], handle_raw_text.characters[1], handle_raw_text.characters[2]};
    }
    std::uint8_t padded[padded_length];
    const std::size_t underscores = padded_length - length;
    for (std::size_t index = 0; index < underscores; ++index) padded[index] = '_';
    for (std::size_t index = 0; index < length; ++index) {
        padded[underscores + index] = handle_raw_text.characters[index];
    }
    return {padded[0], padded[1], padded[2]};
}

void create_record_file(const RawText& handle_raw_text)
{
    record_file.extension = derive_file_extension(handle_raw_text);
    for (std::size_t index = 0; index < name_prefix_length; ++index) {
        record_file.name[index] = name_prefix[index];
    }
    for (std::size_t index = 0; index < record_file.extension.size(); ++index) {
        record_file.name[name_prefix_length + index] = static_cast<char>(record_file.extension[index]);
    }
    record_file.name[record_file_name_size - 1] = '\0';

    // The file belongs in the current directory: a "/" typed into the handle is refused rather
    // than taken as a directory separator, before the file system is asked anything.
    if (name_holds_slash(record_file.name)) {
        note_failure(dos_path_not_found);
    } else {
        const std::uint16_t error_number = pc_file_create(record_file.name, record_file.handle);
        record_file.open = error_number == 0;
        note_failure(error_number);
    }
    check_io("create_record_file");
}

void write_record_file()
{
    const auto* const record_bytes = reinterpret_cast<const std::uint8_t*>(&app_record);
    std::size_t stored = 0;
    std::uint16_t error_number = pc_file_write(record_file.handle, record_bytes, app_record_size, stored);
    if (error_number == 0 && stored < app_record_size) error_number = dos_disk_full;
    note_failure(error_number);
    empty_after_failure(error_number);
    check_io("write_record_file");

    error_number = pc_file_sync(record_file.handle);
    note_failure(error_number);
    empty_after_failure(error_number);
    check_io("sync_record_file");

    error_number = pc_file_close(record_file.handle);
    record_file.open = false;
    note_failure(error_number);
    check_io("close_record_file");
}

bool record_file_is_open()
{
    return record_file.open;
}

void reset_record_file()
{
    app_record = AppRecord{};
    record_file = RecordFile{};
}
