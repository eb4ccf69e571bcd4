#include "reader/record_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "application/form_fields.h"
#include "reader/answer_text.h"

namespace {

const std::string not_a_record = "not an application record: ";
const std::string record_size_text = std::to_string(app_record_size);

std::string cannot_read(int error)
{
    return std::string("cannot read: ") + std::strerror(error);
}

// Reads up to count bytes; returns the count read, or -1 with errno set.
long read_fully(int descriptor, std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = read(descriptor, bytes + done, count - done);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

}  // namespace

std::string record_fault(const RecordBytes& record)
{
    for (std::size_t index = 0; index < form_field_count; ++index) {
        const FieldSpec& field = form_fields[index];
        const std::uint8_t value = record[field.record_offset];
        const std::string where = " (offset " + std::to_string(field.record_offset) + ")";
        if (field.kind == FieldKind::yes_no) {
            if (value == 'Y' || value == 'N') continue;
            return not_a_record + "the SysOp answer" + where + " is " + quoted_bytes(&value, 1) +
                   ", not \"Y\" or \"N\"";
        }
        if (value > field.width) {
            return not_a_record + "the length byte of " + form_fields[index].record_field + where + " is " +
                   std::to_string(value) + ", above its capacity of " + std::to_string(field.width);
        }
    }
    return {};
}

std::string load_record(const char* path, RecordBytes& record)
{
    // Not blocking on the open lets a named pipe without a writer read as empty, not hang.
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return cannot_read(errno);
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        const int error = errno;
        close(descriptor);
        return cannot_read(error);
    }
    if (S_ISDIR(status.st_mode)) {
        close(descriptor);
        return cannot_read(EISDIR);
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);

    // One byte more than a record tells a longer file without reading all of it.
    std::uint8_t bytes[app_record_size + 1];
    const long count = read_fully(descriptor, bytes, sizeof bytes);
    const int read_error = errno;
    close(descriptor);
    if (count < 0) return cannot_read(read_error);

    if (count != static_cast<long>(app_record_size)) {
        if (count == 0 && S_ISREG(status.st_mode)) return empty_record_text;
        if (count == 0) return not_a_record + "the file is empty, a record is " + record_size_text + " bytes";
        const bool longer = count > static_cast<long>(app_record_size);
        const std::string size = !longer                   ? std::to_string(count) + " bytes long"
                                 : S_ISREG(status.st_mode) ? std::to_string(status.st_size) + " bytes long"
                                                           : "longer than " + record_size_text + " bytes";
        return not_a_record + size + ", a record is " + record_size_text + " bytes";
    }
    std::memcpy(record.data(), bytes, app_record_size);
    return record_fault(record);
}
