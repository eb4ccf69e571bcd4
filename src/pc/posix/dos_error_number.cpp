#include "pc/posix/dos_error_number.h"

#include <cerrno>

namespace {

struct ErrorNumber {
    int posix_error;
    std::uint16_t dos_number;
    bool only_when_writing = false;  // EIO is a write fault only when data was on its way out
};

constexpr std::uint16_t dos_general_failure = 162;

// clang-format off
constexpr ErrorNumber error_numbers[] = {
    {ENOENT, 3}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EINVAL, 3}, {EILSEQ, 3},   // path not found
    {EMFILE, 4}, {ENFILE, 4},                                                  // too many open files
    {EACCES, 5}, {EPERM, 5}, {EISDIR, 5}, {ELOOP, 5}, {ETXTBSY, 5}, {EEXIST, 5},  // access denied
    {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},                                // disk full
    {EROFS, 150},                                                              // write-protected
    {ENXIO, 152}, {ENODEV, 152}, {ENOMEDIUM, 152},                             // drive not ready
    {EIO, 160, true},                                                          // write fault
};
// clang-format on

}  // namespace

std::uint16_t dos_error_number(int posix_error, FileOperation operation)
{
    for (const ErrorNumber& entry : error_numbers) {
        if (entry.posix_error != posix_error) continue;
        if (entry.only_when_writing && operation == FileOperation::create) break;
        return entry.dos_number;
    }
    return dos_general_failure;
}
