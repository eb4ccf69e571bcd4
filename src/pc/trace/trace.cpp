/*
 * Gathers timestamped records of output, input and notes in one static buffer and writes them to
 * the file named in the environment. Starting checks and empties that file, writes the magic and
 * only then switches recording on. A record is built in place: begin_record writes its header, the
 * caller fills in the payload, and end_record counts it. The buffer goes out when the next record
 * would not fit, on trace_flush and at the end; a fatal signal has a path of its own.
 */
#include "pc/trace/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/trace/refuse_to_start.h"
#include "pc/trace/trace_mask.h"
#include "pc/trace/trace_record.h"

namespace trace_detail {
bool on;
}

namespace {

// A frame of the largest screen is about 100 KiB; several fit before a flush is forced.
constexpr std::size_t buffer_bytes = 512 * 1024;

struct Trace {
    int descriptor;
    bool keys_in_clear;
    std::int64_t start_ns;
    // Each direction has its own mask, which record_bytes hands on from piece to piece and from
    // call to call.
    TraceMask output_mask;
    TraceMask input_mask;
    std::uint8_t buffer[buffer_bytes];
    // Bytes of whole records in the buffer: what a fatal signal's handler may write.
    volatile std::size_t length;
};

Trace trace{-1, false, 0, {}, {}, {}, 0};

// The monotonic clock does not jump when the time of day is set, so elapsed times never run
// backwards.
std::int64_t now_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// A write may take only part of the bytes, so this goes on from where it stopped.
void write_all(const std::uint8_t* bytes, std::size_t length)
{
    while (length != 0) {
        const ssize_t written = write(trace.descriptor, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // a full disk loses the trace, never the run
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void flush_buffer()
{
    // The length is cleared only after the write; until then a fatal signal's handler still finds
    // these records counted.
    const std::size_t length = trace.length;
    write_all(trace.buffer, length);
    trace.length = 0;
}

// Room for a record of payload bytes, flushing first if need be; where its payload goes.
std::uint8_t* begin_record(TraceKind kind, std::uint8_t flags, std::size_t payload)
{
    if (trace.length + trace_record_header_bytes + payload > buffer_bytes) flush_buffer();
    const auto elapsed = static_cast<std::uint64_t>(now_ns() - trace.start_ns);
    const TraceRecordHeader header{elapsed, kind, flags, static_cast<std::uint16_t>(payload)};
    trace_encode_header(header, trace.buffer + trace.length);
    return trace.buffer + trace.length + trace_record_header_bytes;
}

void end_record(std::size_t payload)
{
    // Counted only now that header and payload are complete, so a record interrupted halfway is
    // not among those the signal handler writes.
    trace.length = trace.length + trace_record_header_bytes + payload;
}

// Splits the bytes into records of at most trace_payload_max, each with its own header and time:
// twice that maximum plus 5 bytes gives three records, the last of 5. No bytes give no record.
void record_bytes(TraceKind kind, TraceMask& mask, const void* bytes, std::size_t length)
{
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    while (length != 0) {
        const std::size_t piece = length < trace_payload_max ? length : trace_payload_max;
        std::uint8_t* out = begin_record(kind, 0, piece);
        bool masked = false;
        if (trace.keys_in_clear) {
            std::memcpy(out, from, piece);
        } else {
            masked = trace_mask_bytes(mask, from, piece, out);
        }
        // The header was encoded with flags 0 before the mask had run, so the flag is patched in
        // behind the payload's start.
        if (masked) out[-3] = trace_flag_masked;  // the header's flags byte
        end_record(piece);
        from += piece;
        length -= piece;
    }
}

void record_note(const char* text, std::size_t length)
{
    std::uint8_t* out = begin_record(TraceKind::note, 0, length);
    std::memcpy(out, text, length);
    end_record(length);
}

}  // namespace

void trace_start_from_environment()
{
    const char* path = std::getenv("ZYKEAPP_TRACE");
    if (path == nullptr || path[0] == '\0') return;
    // Non-blocking, so that a fifo without a reader is refused at once instead of waiting; not
    // truncated until it is known to be an ordinary file.
    const int descriptor =
        open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (descriptor < 0)
        refuse_to_start("the trace file %s: %s", path,
                        errno == ELOOP ? "a symbolic link is not followed" : std::strerror(errno));
    // These checks go through the descriptor, so they hold for the file actually opened, whatever
    // the path names by now.
    struct stat status {};
    const char* why = nullptr;
    if (fstat(descriptor, &status) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        why = "not an ordinary file";
    } else if (status.st_uid != geteuid()) {
        why = "owned by another user";
    } else if (status.st_nlink > 1) {
        // Emptying such a file would empty it under its other names too.
        why = "a file of more than one name";
    } else if (fchmod(descriptor, 0600) != 0 || ftruncate(descriptor, 0) != 0 ||
               fcntl(descriptor, F_SETFL, 0) != 0) {
        // The 0600 given to open counts only for a file it creates, hence the fchmod; F_SETFL with
        // 0 takes O_NONBLOCK off again. The chain stops at the first failure, so errno belongs to
        // that call.
        why = std::strerror(errno);
    }
    if (why != nullptr) {
        close(descriptor);
        refuse_to_start("the trace file %s: %s", path, why);
    }
    trace.descriptor = descriptor;
    const char* keys = std::getenv("ZYKEAPP_TRACE_KEYS");
    trace.keys_in_clear = keys != nullptr && std::strcmp(keys, "1") == 0;
    trace.start_ns = now_ns();
    trace_mask_reset(trace.output_mask, false);
    trace_mask_reset(trace.input_mask, true);
    trace.length = 0;
    write_all(reinterpret_cast<const std::uint8_t*>(trace_magic), trace_magic_length);
    // Set after the magic is out and before the first note, which trace_note would otherwise drop.
    trace_detail::on = true;
    trace_note("trace: typed and drawn text %s", trace.keys_in_clear ? "in the clear" : "masked as *");
}

void trace_detail::record_output(const void* bytes, std::size_t length)
{
    record_bytes(TraceKind::output, trace.output_mask, bytes, length);
}

void trace_detail::record_input(const void* bytes, std::size_t length)
{
    record_bytes(TraceKind::input, trace.input_mask, bytes, length);
}

void trace_note(const char* format, ...)
{
    if (!trace_detail::on) return;
    char text[trace_note_max + 1];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    // vsnprintf returns the uncut length, so a longer note is recorded as its first trace_note_max
    // characters.
    record_note(text, static_cast<std::size_t>(length) < sizeof text ? static_cast<std::size_t>(length)
                                                                     : sizeof text - 1);
}

void trace_flush()
{
    if (trace_detail::on) flush_buffer();
}

void trace_finish(const char* last_note)
{
    if (!trace_detail::on) return;
    // The last note is taken as it stands, without formatting or the cut trace_note makes, so it
    // has to fit a record's 16-bit length.
    record_note(last_note, std::strlen(last_note));
    flush_buffer();
    close(trace.descriptor);
    trace.descriptor = -1;
    trace_detail::on = false;
}

void trace_emergency_finish(int signal_number)
{
    if (!trace_detail::on) return;
    // Cleared first, so that trace_note, trace_flush and trace_finish do nothing from here on.
    trace_detail::on = false;
    // The whole records gathered, then the note, built without formatting.
    write_all(trace.buffer, trace.length);
    char text[] = "end: fatal signal 00";
    // The two zeros sit just before the terminating NUL: signal 11 gives "11", signal 6 gives
    // "06".
    text[sizeof text - 3] = static_cast<char>('0' + signal_number / 10 % 10);
    text[sizeof text - 2] = static_cast<char>('0' + signal_number % 10);
    // Built on the stack, because the interrupted code may have been filling a record in the
    // shared buffer.
    std::uint8_t record[trace_record_header_bytes + sizeof text];
    const auto elapsed = static_cast<std::uint64_t>(now_ns() - trace.start_ns);
    trace_encode_header(TraceRecordHeader{elapsed, TraceKind::note, 0, sizeof text - 1}, record);
    std::memcpy(record + trace_record_header_bytes, text, sizeof text - 1);
    write_all(record, trace_record_header_bytes + sizeof text - 1);
}
