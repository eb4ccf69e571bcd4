// The platform's files on POSIX: an ordinary file in the current directory, one write, fsync,
// close, with each failure reported as the DOS error number of the same fault.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pc/pc.h"
#include "pc/posix/dos_error_number.h"

std::uint16_t pc_file_create(const char* name, int& handle)
{
    // A write past RLIMIT_FSIZE would otherwise kill the process with SIGXFSZ; ignored, it comes
    // back as a short write or EFBIG, which the record file reports as a full disk. Set here,
    // next to the only writes the program makes, so the file services work the same whichever
    // platform started the process (the terminal's, or a test's in-memory one).
    std::signal(SIGXFSZ, SIG_IGN);
    // O_NOFOLLOW: a symbolic link at the record's name is refused, never written through.
    const int descriptor = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) return dos_error_number(errno, FileOperation::create);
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
    if (written < 0) return dos_error_number(errno, FileOperation::write);
    stored = static_cast<std::size_t>(written);
    return 0;
}

std::uint16_t pc_file_sync(int handle)
{
    if (fsync(handle) != 0) return dos_error_number(errno, FileOperation::sync);
    return 0;
}

std::uint16_t pc_file_close(int handle)
{
    // Never retried: on Linux the descriptor is released whatever close reports, and an EINTR
    // only says a signal came while it was released; the data went out with the fsync before.
    if (close(handle) != 0 && errno != EINTR) return dos_error_number(errno, FileOperation::close);
    return 0;
}
