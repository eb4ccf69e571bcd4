#pragma once

// The operator's trace: an opt-in record of what went over the line, with times, for a sysop
// whose applicant says "it was slow" or "my key did nothing". ZYKEAPP_TRACE=FILE in the
// environment turns it on; the record's layout is trace_record.h's, and zykeread --trace prints
// it.
//
// Off, it costs one test of a flag at each place that would record. On, records gather in a
// fixed buffer that goes to the file whenever the program is about to wait, when it fills, and at
// the end. Everything is written from the main thread, but for the fatal-signal note.
//
// What the applicant types, and the text drawn on the screen (which echoes it), is masked unless
// ZYKEAPP_TRACE_KEYS=1 is set too (trace_mask.h).

#include <cstddef>

namespace trace_detail {
extern bool on;
}

inline bool trace_on()
{
    return trace_detail::on;
}

// Opens the file that ZYKEAPP_TRACE names, if it is set and not empty, before the terminal is
// touched. The file is created with mode 600 or truncated, never through a symbolic link, and
// only if it is an ordinary file of this user with one name; otherwise the process ends with one
// line on standard error and status 1.
void trace_start_from_environment();

namespace trace_detail {
void record_output(const void* bytes, std::size_t length);
void record_input(const void* bytes, std::size_t length);
}  // namespace trace_detail

inline void trace_output(const void* bytes, std::size_t length)
{
    if (trace_detail::on) trace_detail::record_output(bytes, length);
}
inline void trace_input(const void* bytes, std::size_t length)
{
    if (trace_detail::on) trace_detail::record_input(bytes, length);
}
// A note, as printf writes it (at most trace_note_max bytes).
inline constexpr std::size_t trace_note_max = 480;
void trace_note(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes out what has gathered (before a wait).
void trace_flush();
// The last note and what has gathered, then the file is closed; the trace is off afterwards.
void trace_finish(const char* last_note);
// From a fatal signal's handler: async-signal-safe calls only, nothing formatted.
void trace_emergency_finish(int signal_number);
