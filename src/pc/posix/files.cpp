// The platform's files on POSIX: an ordinary file in the current directory, one write, fsync,
// close, with each failure reported as the DOS error number of the same fault.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pc/pc.h"
#include "pc/posix/dos_error_number.h"

namespace {

}  // namespace

std::uint16_t pc_file_create(const char* name, int& handle)
{
    // A write past RLIMIT_FSIZE would otherwise kill the process with SIGXFSZ; ignored, it comes
    // back as a short write or EFBIG, which the record file reports as a full disk. Set here,
    // next to the only writes the program makes, so the file services work the same whichever
    // platform started the process (the terminal's, or a test's in-memory one).
    std::signal(SIGXFSZ, SIG_IGN);
    // O_NOFOLLOW: a symbolic link at the record's name is refused, never written through.
    // O_NONBLOCK: a fifo at the name would hold the run in open until a reader came. No O_TRUNC:
    // what the name is must be known before anything is cut, or a hard link's other file would
    // lose its contents. O_NOCTTY: a terminal at the name must not become the controlling one.
    const int descriptor =
        open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    // ENXIO from open is a fifo without a reader, a socket or a device without its device: none
    // of them a file.
    if (descriptor < 0)
        return errno == ENXIO ? dos_access_denied : dos_error_number(errno, PcFileOperation::create);
    struct stat status {};
    std::uint16_t error_number = 0;
    if (fstat(descriptor, &status) != 0) {
        error_number = dos_error_number(errno, PcFileOperation::create);
    } else if (!S_ISREG(status.st_mode) || status.st_nlink > 1) {
        error_number = dos_access_denied;
    } else if (ftruncate(descriptor, 0) != 0 || fcntl(descriptor, F_SETFL, 0) != 0) {
        error_number = dos_error_number(errno, PcFileOperation::create);
    }
    if (error_number != 0) {
        close(descriptor);
        return error_number;
    }
    handle = descriptor;
    return 0;
}

std::uint16_t pc_file_write(int handle, const std::uint8_t* bytes, std::size_t count, std::size_t& stored)
{
    stored = 0;
    ssize_t written;
    do {
        written = write(handle, bytes, count);
    } while (written < 0 && errno == EINTR);
    if (written < 0) return dos_error_number(errno, PcFileOperation::write);
    stored = static_cast<std::size_t>(written);
    return 0;
}

std::uint16_t pc_file_sync(int handle)
{
    if (fsync(handle) != 0) return dos_error_number(errno, PcFileOperation::sync);
    return 0;
}

std::uint16_t pc_file_empty(int handle)
{
    if (ftruncate(handle, 0) != 0) return dos_error_number(errno, PcFileOperation::write);
    return 0;
}

std::uint16_t pc_file_close(int handle)
{
    // Never retried: on Linux the descriptor is released whatever close reports, and an EINTR
    // only says a signal came while it was released; the data went out with the fsync before.
    if (close(handle) != 0 && errno != EINTR) return dos_error_number(errno, PcFileOperation::close);
    return 0;
}
