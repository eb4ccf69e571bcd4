#include "reader/trace_print.h"

#include <cstdint>
#include <cstdio>

#include "pc/trace/trace_record.h"

namespace {

// Rendered bytes go on one line up to here, then on the next, indented under the first.
constexpr std::size_t line_width = 96;
constexpr std::string_view continuation = "                        ";

void render_byte(std::string& text, std::uint8_t byte)
{
    switch (byte) {
        case 0x1B:
            text += "\\e";
            return;
        case '\r':
            text += "\\r";
            return;
        case '\n':
            text += "\\n";
            return;
        case '\t':
            text += "\\t";
            return;
        case 0x07:
            text += "\\a";
            return;
        case '\\':
            text += "\\\\";
            return;
        case 0x7F:
            text += "^?";
            return;
        default:
            break;
    }
    if (byte < 0x20) {
        text += '^';
        text += static_cast<char>(byte + 0x40);
    } else if (byte >= 0x80) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        text += hex;
    } else {
        text += static_cast<char>(byte);
    }
}

// A masked run longer than this is written as *{N}.
constexpr std::size_t masked_run_shown = 8;

// The bytes rendered, wrapped at a sequence's start where a line grows too long. In a record
// whose text was masked, a long run of '*' is written with its length.
void write_bytes(std::ostream& out, std::string_view bytes, bool masked)
{
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (masked && byte == '*') {
            std::size_t run = 1;
            while (i + run < bytes.size() && bytes[i + run] == '*') ++run;
            if (run > masked_run_shown) {
                line += "*{" + std::to_string(run) + "}";
                i += run - 1;
                continue;
            }
        }
        if (byte == 0x1B && line.size() >= line_width) {
            out << line << '\n' << continuation;
            line.clear();
        }
        render_byte(line, byte);
        if (line.size() >= 2 * line_width) {
            out << line << '\n' << continuation;
            line.clear();
        }
    }
    out << line << '\n';
}

}  // namespace

std::string write_trace(std::ostream& out, std::string_view file)
{
    if (file.substr(0, trace_magic_length) != std::string_view(trace_magic, trace_magic_length)) {
        return "not a zykeapp trace";
    }
    std::size_t at = trace_magic_length;
    while (at < file.size()) {
        if (file.size() - at < trace_record_header_bytes) return "cut short inside a record";
        const TraceRecordHeader header =
            trace_decode_header(reinterpret_cast<const std::uint8_t*>(file.data() + at));
        at += trace_record_header_bytes;
        if (file.size() - at < header.length) return "cut short inside a record";
        const std::string_view payload = file.substr(at, header.length);
        at += header.length;

        char time[32];
        std::snprintf(time, sizeof time, "%12.6f", static_cast<double>(header.time_ns) / 1e9);
        switch (header.kind) {
            case TraceKind::note:
                out << time << "  note  " << payload << '\n';
                break;
            case TraceKind::output:
            case TraceKind::input: {
                char head[32];
                std::snprintf(head, sizeof head, "  %-4s%6u  ",
                              header.kind == TraceKind::output ? "out" : "in", unsigned{header.length});
                out << time << head;
                write_bytes(out, payload, (header.flags & trace_flag_masked) != 0);
                break;
            }
            default:
                return "a record of an unknown kind";
        }
    }
    return "";
}
