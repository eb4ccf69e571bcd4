#include "reader/zykeread.h"

#include <getopt.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "reader/answer_text.h"
#include "reader/record_load.h"
#include "reader/report.h"
#include "reader/trace_print.h"

#ifndef ZYKEREAD_VERSION
#error "the build gives the version as ZYKEREAD_VERSION"
#endif

namespace {

enum class Format { answers, raw, json, csv, trace };

constexpr const char* usage_text =
    "Usage: zykeread [--raw | --json | --csv | --trace] FILE...\n"
    "Show the answers held in ZyKE Productions application records (zyke_app.*).\n"
    "\n"
    "      --raw      every slot of each record byte for byte, with its length\n"
    "      --json     one JSON object per file, per line: the answers as meant and their bytes\n"
    "      --csv      a header row, then one row per file (RFC 4180)\n"
    "      --trace    the files are traces of zykeapp runs (ZYKEAPP_TRACE): one line a record\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Without an option the answers are shown as the applicant meant them: Backspaces applied,\n"
    "keys without a character by name (\u27E8Left\u27E9), control bytes as ^X.\n"
    "An empty file (an application broken off) is named on standard error and skipped.\n"
    "Exit status: 0 when every file is a record or empty, 1 when some file is not (the others\n"
    "are still shown), 2 for wrong usage. See zykeread(1).\n";

int usage_error(std::ostream& err, const std::string& message)
{
    err << "zykeread: " << message << "\nTry 'zykeread --help' for more information.\n";
    return 2;
}

// Each trace file whole, one after the other, under its name when there are several.
int show_traces(const std::vector<const char*>& files, std::ostream& out, std::ostream& err)
{
    int status = 0;
    for (const char* file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string fault = in.bad() || !in.is_open() ? "cannot be read" : "";
        if (fault.empty()) {
            if (files.size() > 1) out << "== " << printable_name(file) << '\n';
            fault = write_trace(out, bytes);
        }
        if (!fault.empty()) {
            out.flush();
            err << "zykeread: " << printable_name(file) << ": " << fault << '\n';
            status = 1;
        }
    }
    out.flush();
    return status;
}

}  // namespace

int run_zykeread(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    Format format = Format::answers;
    const char* format_option = nullptr;
    static const option options[] = {
        {"raw", no_argument, nullptr, 'r'},
        {"json", no_argument, nullptr, 'j'},
        {"csv", no_argument, nullptr, 'c'},
        {"trace", no_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long moves the files after the options in the array it is given: a copy of argv.
    std::vector<char*> arguments;
    for (int index = 0; index < argc; ++index) arguments.push_back(const_cast<char*>(argv[index]));
    arguments.push_back(nullptr);
    // Our own messages in place of getopt's; 0 starts a fresh scan (the tests run several).
    opterr = 0;
    optind = 0;
    for (;;) {
        const int before = optind == 0 ? 1 : optind;
        const int chosen = getopt_long(argc, arguments.data(), "hV", options, nullptr);
        if (chosen == -1) break;
        const char* given = arguments[static_cast<std::size_t>(optind > before ? optind - 1 : before)];
        switch (chosen) {
            case 'h':
                out << usage_text;
                return 0;
            case 'V':
                out << "zykeread " ZYKEREAD_VERSION "\n";
                return 0;
            case 'r':
            case 'j':
            case 'c':
            case 't': {
                const Format chosen_format = chosen == 'r'   ? Format::raw
                                             : chosen == 'j' ? Format::json
                                             : chosen == 'c' ? Format::csv
                                                             : Format::trace;
                if (format_option != nullptr && chosen_format != format) {
                    return usage_error(
                        err, std::string(format_option) + " and " + given + " cannot be given together");
                }
                format_option = given;
                format = chosen_format;
                break;
            }
            default:
                return usage_error(err, "unknown option '" + printable_name(given) + "'");
        }
    }
    std::vector<const char*> files(arguments.begin() + optind, arguments.end() - 1);
    if (files.empty()) return usage_error(err, "no file given");

    if (format == Format::trace) return show_traces(files, out, err);
    if (format == Format::csv) write_csv_header(out);
    int status = 0;
    bool first_shown = true;
    for (const char* file : files) {
        RecordBytes record;
        const std::string fault = load_record(file, record);
        if (!fault.empty()) {
            out.flush();  // keeps the order of good and bad files when both streams are one terminal
            err << "zykeread: " << printable_name(file) << ": " << fault << '\n';
            if (fault != empty_record_text) status = 1;
            continue;
        }
        switch (format) {
            case Format::answers:
                if (!first_shown) out << '\n';
                write_answers(out, file, record);
                break;
            case Format::raw:
                if (!first_shown) out << '\n';
                write_raw(out, file, record);
                break;
            case Format::json:
                write_json(out, file, record);
                break;
            case Format::csv:
                write_csv_row(out, file, record);
                break;
            case Format::trace:  // shown before any record is loaded
                break;
        }
        first_shown = false;
    }
    out.flush();
    return status;
}
