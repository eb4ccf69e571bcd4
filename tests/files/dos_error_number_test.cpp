// Every POSIX error the file services can meet, as the DOS number of the same fault, written out
// row by row from the host's table of errors.

#include "pc/posix/dos_error_number.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

struct Row {
    int posix_error;
    std::uint16_t when_creating;
    std::uint16_t when_writing;  // the same for write, fsync and close
};

// clang-format off
constexpr Row rows[] = {
    {ENOENT, 3, 3}, {ENOTDIR, 3, 3}, {ENAMETOOLONG, 3, 3}, {EINVAL, 3, 3}, {EILSEQ, 3, 3},
    {EMFILE, 4, 4}, {ENFILE, 4, 4},
    {EACCES, 5, 5}, {EPERM, 5, 5}, {EISDIR, 5, 5}, {ELOOP, 5, 5}, {ETXTBSY, 5, 5}, {EEXIST, 5, 5},
    {ENOSPC, 101, 101}, {EDQUOT, 101, 101}, {EFBIG, 101, 101},
    {EROFS, 150, 150},
    {ENXIO, 152, 152}, {ENODEV, 152, 152}, {ENOMEDIUM, 152, 152},
    // EIO is a write fault only where data was on its way out; an open has none.
    {EIO, 162, 160},
    // Anything else is a general failure.
    {EBADF, 162, 162}, {EAGAIN, 162, 162}, {ENOMEM, 162, 162}, {EINTR, 162, 162}, {EOVERFLOW, 162, 162},
    {0, 162, 162},
};
// clang-format on

TEST(DosErrorNumber, EveryPosixErrorGivesTheNumberOfTheSameFault)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.posix_error == 0 ? "no error" : std::strerror(row.posix_error));
        EXPECT_EQ(dos_error_number(row.posix_error, PcFileOperation::create), row.when_creating);
        for (const PcFileOperation operation :
             {PcFileOperation::write, PcFileOperation::sync, PcFileOperation::close}) {
            EXPECT_EQ(dos_error_number(row.posix_error, operation), row.when_writing)
                << "operation " << static_cast<int>(operation);
        }
    }
}

}  // namespace
