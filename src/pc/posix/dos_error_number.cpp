#include "pc/posix/dos_error_number.h"

#include <cerrno>

namespace {

struct ErrorNumber {
    int posix_error;
    std::uint16_t dos_number;
    bool only_when_writing = false;  // EIO is a write fault only when data was on its way out
};

// clang-format off
constexpr ErrorNumber error_numbers[] = {
    {ENOENT, dos_path_not_found}, {ENOTDIR, dos_path_not_found}, {ENAMETOOLONG, dos_path_not_found},
    {EINVAL, dos_path_not_found}, {EILSEQ, dos_path_not_found},
    {EMFILE, dos_too_many_open_files}, {ENFILE, dos_too_many_open_files},
    {EACCES, dos_access_denied}, {EPERM, dos_access_denied}, {EISDIR, dos_access_denied},
    {ELOOP, dos_access_denied}, {ETXTBSY, dos_access_denied}, {EEXIST, dos_access_denied},
    {ENOSPC, dos_disk_full}, {EDQUOT, dos_disk_full}, {EFBIG, dos_disk_full},
    {EROFS, dos_write_protected},
    {ENXIO, dos_drive_not_ready}, {ENODEV, dos_drive_not_ready}, {ENOMEDIUM, dos_drive_not_ready},
    {EIO, dos_write_fault, true},
};
// clang-format on

}  // namespace

std::uint16_t dos_error_number(int posix_error, PcFileOperation operation)
{
    for (const ErrorNumber& entry : error_numbers) {
        if (entry.posix_error != posix_error) continue;
        if (entry.only_when_writing && operation == PcFileOperation::create) break;
        return entry.dos_number;
    }
    return dos_general_failure;
}
