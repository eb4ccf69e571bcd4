#pragma once

// The operator's trace file: what went over the line, with times, as the program writes it and
// the reader (zykeread --trace) prints it. The file is a header, then records one after another:
//
//     header   "ZYKETRACE 1\n"  (12 bytes)
//     record   time     8 bytes, little-endian: nanoseconds since the trace began
//              kind     1 byte (TraceKind)
//              flags    1 byte (trace_flag_masked: typed or drawn text was masked)
//              length   2 bytes, little-endian: the payload's length
//              payload  length bytes: the bytes as sent or read, or a note's text
//
// A payload longer than a record takes goes on in the next record of the same kind. Masked text
// keeps its length: each byte of it is written as '*'.

#include <cstddef>
#include <cstdint>

inline constexpr char trace_magic[] = "ZYKETRACE 1\n";
inline constexpr std::size_t trace_magic_length = sizeof trace_magic - 1;
inline constexpr std::size_t trace_record_header_bytes = 12;
inline constexpr std::size_t trace_payload_max = 0xFFFF;

enum class TraceKind : std::uint8_t {
    output = 'O',  // bytes written to the line
    input = 'I',   // bytes read from it (after telnet's commands are taken out)
    note = 'N',    // what the platform made of it: the terminal found, answers, pacing, the end
};

inline constexpr std::uint8_t trace_flag_masked = 1;

struct TraceRecordHeader {
    std::uint64_t time_ns;
    TraceKind kind;
    std::uint8_t flags;
    std::uint16_t length;
};

inline void trace_encode_header(const TraceRecordHeader& header, std::uint8_t* out)
{
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(header.time_ns >> (8 * i));
    out[8] = static_cast<std::uint8_t>(header.kind);
    out[9] = header.flags;
    out[10] = static_cast<std::uint8_t>(header.length);
    out[11] = static_cast<std::uint8_t>(header.length >> 8);
}

inline TraceRecordHeader trace_decode_header(const std::uint8_t* in)
{
    TraceRecordHeader header{};
    for (int i = 0; i < 8; ++i) header.time_ns |= std::uint64_t{in[i]} << (8 * i);
    header.kind = static_cast<TraceKind>(in[8]);
    header.flags = in[9];
    header.length = static_cast<std::uint16_t>(in[10] | in[11] << 8);
    return header;
}
