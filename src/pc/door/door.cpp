#include "pc/door/door.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/door/door32_file.h"
#include "pc/door/run_limits.h"
#include "pc/pc.h"
#include "pc/trace/refuse_to_start.h"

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

void door_read_command_line(int argc, char** argv)
{
    door_settings = DoorSettings{};
    door_settings.socket = -1;
    run_limits = default_run_limits;
    static const char usage[] =
        "usage: zykeapp [--door32 DOOR32.SYS] [--idle-limit=SECONDS] [--stall-limit=SECONDS]";
    const char* drop_file = nullptr;
    for (int index = 1; index < argc; ++index) {
        const RunLimitOption limit = read_run_limit_option(argv[index], run_limits);
        if (limit == RunLimitOption::read) continue;
        if (limit == RunLimitOption::garbled) refuse_to_start("a limit is whole seconds, from 0 to 999999");
        if (std::strcmp(argv[index], "--door32") == 0 && drop_file == nullptr && index + 1 < argc &&
            argv[index + 1][0] != '\0') {
            drop_file = argv[++index];
            continue;
        }
        refuse_to_start("%s", usage);
    }
    if (drop_file == nullptr) return;
    if (std::strlen(drop_file) >= path_max_bytes) refuse_to_start("the drop file's name is too long");
    read_drop_file(drop_file);
}

void pc_read_command_line(int argc, char** argv)
{
    door_read_command_line(argc, argv);
}
