#include "pc/door/door.h"

#include <dirent.h>
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/door/door32_file.h"
#include "pc/door/run_limits.h"
#include "pc/pc.h"
#include "pc/trace/refuse_to_start.h"

#ifndef ZYKEAPP_VERSION
#error "the build gives the version as ZYKEAPP_VERSION"
#endif

DoorSettings door_settings;

namespace {

// Room for the eleven lines at their longest, ends included: a file that fills it holds a line
// that is too long, which the parser names.
constexpr std::size_t drop_file_max_bytes = door32_line_count * (door32_line_max_bytes + 2);
constexpr std::size_t path_max_bytes = 4096;

[[noreturn]] void refuse_file(const char* path, unsigned line, const char* what)
{
    char text[path_max_bytes + 200];
    if (line == 0) {
        std::snprintf(text, sizeof text, "%s: %s", path, what);
    } else {
        std::snprintf(text, sizeof text, "%s, line %u: %s", path, line, what);
    }
    refuse_to_start("%s", text);
}

// O_NONBLOCK: a fifo at the name would otherwise hold the door in open until a writer came, and
// then in read until it closed; opened this way it is seen, and refused, at once.
int open_without_waiting(const char* path)
{
    return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Boards write DOOR32.SYS and door32.sys alike: when the name given is not there, an entry of
// its folder that differs only in case is the file.
int open_any_case(const char* path, char* found, std::size_t found_size)
{
    std::snprintf(found, found_size, "%s", path);
    const int descriptor = open_without_waiting(path);
    if (descriptor >= 0 || errno != ENOENT) return descriptor;
    const int saved_errno = errno;

    char folder[path_max_bytes];
    std::snprintf(folder, sizeof folder, "%s", path);
    char* slash = std::strrchr(folder, '/');
    const char* name = path;
    if (slash != nullptr) {
        name = path + (slash - folder) + 1;
        if (slash == folder) {
            slash[1] = '\0';
        } else {
            *slash = '\0';
        }
    } else {
        std::snprintf(folder, sizeof folder, ".");
    }
    DIR* directory = opendir(folder);
    if (directory == nullptr) {
        errno = saved_errno;
        return -1;
    }
    int result = -1;
    while (const dirent* entry = readdir(directory)) {
        if (!door32_same_name(entry->d_name, name)) continue;
        // A path cut short would name another file: such a name is not found.
        const int length = std::snprintf(found, found_size, "%s/%s",
                                         std::strcmp(folder, "/") == 0 ? "" : folder, entry->d_name);
        if (length < 0 || static_cast<std::size_t>(length) >= found_size) break;
        result = open_without_waiting(found);
        break;
    }
    closedir(directory);
    if (result < 0) errno = saved_errno;
    return result;
}

void read_drop_file(const char* path)
{
    char found[path_max_bytes];
    const int descriptor = open_any_case(path, found, sizeof found);
    if (descriptor < 0) refuse_file(path, 0, std::strerror(errno));
    // A device, a fifo or a directory is not a drop file, and reading one could wait for ever.
    struct stat file_status {};
    if (fstat(descriptor, &file_status) != 0) refuse_file(found, 0, std::strerror(errno));
    if (!S_ISREG(file_status.st_mode)) refuse_file(found, 0, "not a regular file");
    static char bytes[drop_file_max_bytes];
    std::size_t length = 0;
    while (length < sizeof bytes) {
        const ssize_t got = read(descriptor, bytes + length, sizeof bytes - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) refuse_file(found, 0, std::strerror(errno));
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
    }
    close(descriptor);

    Door32Info info{};
    Door32Problem problem{};
    if (!parse_door32(bytes, length, info, problem)) {
        if (problem.line_too_long) {
            char what[64];
            std::snprintf(what, sizeof what, "line %u is longer than 4,096 bytes", problem.line);
            refuse_file(found, 0, what);
        }
        refuse_file(found, problem.line, problem.what);
    }

    door_settings.active = true;
    door_settings.minutes_left = info.minutes_left;
    door_settings.ascii_only = info.emulation == 0;
    if (info.comm_type == 2 && info.handle >= 0) {
        struct stat status {};
        if (fstat(info.handle, &status) != 0 || !S_ISSOCK(status.st_mode)) {
            char what[96];
            std::snprintf(what, sizeof what, "the comm handle %d is not an open socket of this process",
                          static_cast<int>(info.handle));
            refuse_file(found, 2, what);
        }
        door_settings.socket_line = true;
        door_settings.socket = info.handle;
    }
}

}  // namespace

namespace {

const char usage_line[] =
    "usage: zykeapp [--door32 DOOR32.SYS] [--idle-limit=SECONDS] [--stall-limit=SECONDS]";

const char help_text[] =
    "Usage: zykeapp [--door32 FILE] [--idle-limit SECONDS] [--stall-limit SECONDS]\n"
    "The ZyKE Productions membership application, full-screen on the controlling terminal\n"
    "(80x50); the record is written in the current directory as zyke_app.* .\n"
    "\n"
    "      --door32=FILE          run as a bulletin board's door; FILE is its DOOR32.SYS\n"
    "      --idle-limit=SECONDS   end the run when no key has come for SECONDS (0: never;\n"
    "                             a door has the board's ten minutes)\n"
    "      --stall-limit=SECONDS  end the run when the terminal has taken no output for\n"
    "                             SECONDS (300 unless given; 0: never)\n"
    "  -h, --help                 show this help and exit\n"
    "  -V, --version              show the version and exit\n"
    "\n"
    "Each option takes its value after '=' or as the next word.\n"
    "Exit status: 0 the application was written, 1 it could not start, 255 a break, a\n"
    "hang-up or a time limit ended it, or a DOS error number after a file error.\n"
    "ZYKEAPP_TRACE=FILE records the run for the operator. See zykeapp(1).\n";

enum LongOption : int { door32_option = 256, idle_limit_option, stall_limit_option };

[[noreturn]] void show_and_end(const char* text)
{
    std::fputs(text, stdout);
    std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

void read_limit(const char* text, std::int64_t& limit)
{
    if (!read_run_limit_seconds(text, limit)) refuse_to_start("a limit is whole seconds, from 0 to 999999");
}

}  // namespace

void door_read_command_line(int argc, char** argv)
{
    door_settings = DoorSettings{};
    door_settings.socket = -1;
    run_limits = default_run_limits;
    static const option options[] = {
        {"door32", required_argument, nullptr, door32_option},
        {"idle-limit", required_argument, nullptr, idle_limit_option},
        {"stall-limit", required_argument, nullptr, stall_limit_option},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // Our own one line for every fault, in place of getopt's; 0 starts a fresh scan (the tests
    // read several command lines in one process).
    opterr = 0;
    optind = 0;
    const char* drop_file = nullptr;
    bool twice = false;
    for (;;) {
        const int chosen = getopt_long(argc, argv, "+hV", options, nullptr);
        if (chosen == -1) break;
        switch (chosen) {
            case 'h':
                show_and_end(help_text);
            case 'V':
                show_and_end("zykeapp " ZYKEAPP_VERSION "\n");
            case door32_option:
                twice = twice || drop_file != nullptr;
                drop_file = optarg;
                break;
            case idle_limit_option:
                read_limit(optarg, run_limits.idle_ns);
                break;
            case stall_limit_option:
                read_limit(optarg, run_limits.stall_ns);
                break;
            default:
                refuse_to_start("%s", usage_line);
        }
    }
    if (optind < argc || twice || (drop_file != nullptr && drop_file[0] == '\0')) {
        refuse_to_start("%s", usage_line);
    }
    if (drop_file == nullptr) return;
    if (std::strlen(drop_file) >= path_max_bytes) refuse_to_start("the drop file's name is too long");
    read_drop_file(drop_file);
}

void pc_read_command_line(int argc, char** argv)
{
    door_read_command_line(argc, argv);
}
