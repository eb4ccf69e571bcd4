// The record file on real files, in a fresh temporary directory for each test.

#include "application/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/application_machine.h"

using namespace std::string_view_literals;
namespace fs = std::filesystem;

namespace {

struct Ended {
    int status;          // the exit status, or -1 when the operation returned
    std::string output;  // what went to standard output
};

// Runs operation in a child process, as the program would run it: its stop ends the child with
// the stop's status, and what it wrote on standard output reaches the child's real fd 1.
template <typename Operation>
Ended run_in_child(Operation operation)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {-2, "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], 1);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        int status = 254;  // returned: a stop was expected
        try {
            operation();
        } catch (const MemoryProgramEnded& ended) {
            const ssize_t written = write(1, memory_standard_output, memory_standard_output_length);
            status = written == static_cast<ssize_t>(memory_standard_output_length) ? ended.status : 253;
        } catch (...) {
            status = 252;
        }
        _exit(status);
    }
    close(pipe_ends[1]);
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    if (!WIFEXITED(wait_status)) return {-3, output};
    const int status = WEXITSTATUS(wait_status);
    return {status == 254 ? -1 : status, output};
}

std::string contents_of(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary) << text;
}

void fill_record()
{
    auto* const bytes = reinterpret_cast<std::uint8_t*>(&app_record);
    for (std::size_t index = 0; index < app_record_size; ++index)
        bytes[index] = static_cast<std::uint8_t>(index * 13 + 5);
}

class RecordFileOnDisk : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zyke-record-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        home = fs::current_path();
        fs::current_path(directory);
        fresh_application();
        open_console();
    }

    void TearDown() override
    {
        fs::current_path(home);
        fs::remove_all(directory);
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path directory;
    fs::path home;
};

TEST_F(RecordFileOnDisk, CreatesTheNameTheHandleGives)
{
    const struct {
        std::string_view handle;
        std::string name;
    } cases[] = {
        {"Raven\r"sv, "zyke_app.Rav"}, {"\r"sv, "zyke_app.___"},
        {"R\bT\r"sv, "zyke_app.R\bT"}, {"\0K\r"sv, "zyke_app._"},  // the zero byte ends the name
        {"\0Kx\r"sv, "zyke_app."},
    };
    for (const auto& c : cases) {
        fresh_application();
        open_console();
        create_record_file(raw_text_of(c.handle));
        fill_record();
        write_record_file();
        EXPECT_EQ(entries(), std::vector<std::string>{c.name});
        EXPECT_EQ(contents_of(directory / c.name), record_bytes());
        fs::remove(directory / c.name);
    }
}

TEST_F(RecordFileOnDisk, TruncatesAnExistingFileAndReplacesIt)
{
    write_file("zyke_app.Rav", std::string(1000, 'x'));
    create_record_file(raw_text_of("Raven\r"));
    EXPECT_EQ(fs::file_size("zyke_app.Rav"), 0u) << "empty from the create until the write";
    fill_record();
    write_record_file();
    EXPECT_EQ(contents_of("zyke_app.Rav"), record_bytes());
    EXPECT_FALSE(record_file_is_open());
}

TEST_F(RecordFileOnDisk, RefusesWhatStandsInTheWayAndLeavesItAlone)
{
    const struct {
        const char* what;
        void (*place)();
        bool (*left_alone)();
    } cases[] = {
        {"a directory", [] { fs::create_directory("zyke_app.Rav"); },
         [] { return fs::is_directory("zyke_app.Rav") && fs::is_empty("zyke_app.Rav"); }},
        {"a symbolic link to a file",
         [] {
             write_file("target", "keep");
             fs::create_symlink("target", "zyke_app.Rav");
         },
         [] { return fs::is_symlink("zyke_app.Rav") && contents_of("target") == "keep"; }},
        {"a dangling symbolic link", [] { fs::create_symlink("would_be_made", "zyke_app.Rav"); },
         [] { return fs::is_symlink("zyke_app.Rav") && !fs::exists("would_be_made"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
        c.place();
        const auto before = entries();
        const Ended ended = run_in_child([] { create_record_file(raw_text_of("Raven\r")); });
        EXPECT_EQ(ended.status, 5);
        EXPECT_EQ(ended.output, "Runtime error 005 at create_record_file.\r\n");
        EXPECT_EQ(entries(), before);
        EXPECT_TRUE(c.left_alone());
    }
}

TEST_F(RecordFileOnDisk, SlashInTheFirstThreeKeysCreatesNothing)
{
    // Taken as a separator, "a/b" would make the file "b" inside this directory.
    fs::create_directory("zyke_app.a");
    for (const std::string_view handle : {"a/b\r"sv, "/\r"sv, "../x\r"sv}) {
        const Ended ended = run_in_child([&] { create_record_file(raw_text_of(handle)); });
        EXPECT_EQ(ended.status, 3) << handle;
        EXPECT_EQ(ended.output, "Runtime error 003 at create_record_file.\r\n");
        EXPECT_EQ(entries(), std::vector<std::string>{"zyke_app.a"});
        EXPECT_TRUE(fs::is_empty("zyke_app.a"));
    }
}

TEST_F(RecordFileOnDisk, RemovedCurrentDirectoryIsPathNotFound)
{
    const Ended ended = run_in_child([] {
        fs::create_directory("gone");
        fs::current_path("gone");
        fs::remove("../gone");
        create_record_file(raw_text_of("Raven\r"));
    });
    EXPECT_EQ(ended.status, 3);
    EXPECT_EQ(ended.output, "Runtime error 003 at create_record_file.\r\n");
    EXPECT_TRUE(entries().empty());
}

TEST_F(RecordFileOnDisk, FileSizeLimitIsADiskFullAndLeavesTheFileEmpty)
{
    for (const rlim_t limit : {rlim_t{437}, rlim_t{200}, rlim_t{1}, rlim_t{0}}) {
        SCOPED_TRACE(limit);
        fs::remove("zyke_app.Rav");
        const Ended ended = run_in_child([&] {
            const rlimit file_size{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(251);
            create_record_file(raw_text_of("Raven\r"));
            fill_record();
            write_record_file();
        });
        EXPECT_EQ(ended.status, 101) << "the process is not killed by SIGXFSZ";
        EXPECT_EQ(ended.output, "Runtime error 101 at write_record_file.\r\n");
        EXPECT_EQ(contents_of("zyke_app.Rav"), "") << "no part of a record is left";
    }
}

// Only an ordinary file of one name is ever written: anything else at the name is refused at
// once as access denied, and whatever it leads to gets no byte.
TEST_F(RecordFileOnDisk, RefusesAFifoADeviceOrAHardLinkWithoutWaitingOrWriting)
{
    const struct {
        const char* what;
        bool (*place)();
        bool (*left_alone)();
    } cases[] = {
        {"a fifo nobody reads (open would wait for a reader)",
         [] { return mkfifo("zyke_app.Rav", 0600) == 0; }, [] { return fs::is_fifo("zyke_app.Rav"); }},
        {"a hard link to another file",
         [] {
             write_file("other", "keep");
             return link("other", "zyke_app.Rav") == 0;
         },
         [] { return contents_of("other") == "keep" && fs::hard_link_count("other") == 2; }},
        {"a character device (the null device)",
         [] { return mknod("zyke_app.Rav", S_IFCHR | 0600, makedev(1, 3)) == 0; },
         [] { return fs::is_character_file("zyke_app.Rav"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
        if (!c.place()) {
            // mknod needs root with CAP_MKNOD; the other rows need nothing.
            ADD_FAILURE_AT(__FILE__, __LINE__) << "could not place it: " << std::strerror(errno);
            continue;
        }
        const auto before = entries();
        const Ended ended = run_in_child([] {
            alarm(5);  // a create that waits ends the child by SIGALRM, and the row fails
            create_record_file(raw_text_of("Raven\r"));
        });
        EXPECT_EQ(ended.status, 5);
        EXPECT_EQ(ended.output, "Runtime error 005 at create_record_file.\r\n");
        EXPECT_EQ(entries(), before);
        EXPECT_TRUE(c.left_alone());
    }

    // A fifo with a reader waiting: refused all the same, and the reader gets nothing.
    for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
    ASSERT_EQ(mkfifo("zyke_app.Rav", 0600), 0);
    const int reader = open("zyke_app.Rav", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Ended ended = run_in_child([] {
        alarm(5);
        create_record_file(raw_text_of("Raven\r"));
        fill_record();
        write_record_file();
    });
    EXPECT_EQ(ended.status, 5);
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 0) << "no writer is left and nothing was written";
    close(reader);
}

}  // namespace
