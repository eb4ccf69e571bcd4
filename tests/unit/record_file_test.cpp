#include "application/record_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pc/memory_files/memory_files.h"
#include "support/application_machine.h"

using namespace std::string_view_literals;

namespace {

std::string extension_of(std::string_view raw)
{
    const FileExtension extension = derive_file_extension(raw_text_of(raw));
    return {extension.begin(), extension.end()};
}

TEST(DeriveFileExtension, FollowsTheHandleAsTypedWithUnderscoresInFrontOfShortOnes)
{
    const struct {
        std::string_view raw;  // the handle's raw text, its Enter included
        std::string_view extension;
    } cases[] = {
        {"\r"sv, "___"sv},           // Enter alone: L = 1
        {"K\r"sv, "__K"sv},          // L = 2
        {"Bo\r"sv, "_Bo"sv},         // L = 3: the underscore, never the Enter
        {"abc\r"sv, "abc"sv},        // L = 4: the threshold counts the Enter
        {"Raven\r"sv, "Rav"sv},      // the first three
        {"rAvEn\r"sv, "rAv"sv},      // case as typed
        {"R\bT\r"sv, "R\bT"sv},      // a backspace is a character like any other
        {"\0K\r"sv, "_\0K"sv},       // a cursor key, then Enter: 0x00 and its scan code
        {"\0Kx\r"sv, "\0Kx"sv},      // a cursor key first, then more
        {"x\0K\r"sv, "x\0K"sv},      // a cursor key second
        {"\r\r\r\r"sv, "\r\r\r"sv},  // only the last Enter of a short text is kept out
        {"__/\r"sv, "__/"sv},        // derived unchanged; the create refuses it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extension_of(c.raw), c.extension) << "raw text of " << c.raw.size() << " bytes";
    }

    // 255 bytes, the most a raw text holds, with and without an Enter at the end.
    const std::string typed_on = std::string(254, 'z') + '\r';
    EXPECT_EQ(extension_of(typed_on), "zzz");
    const std::string no_enter = "Q" + std::string(254, 'q');
    EXPECT_EQ(extension_of(no_enter), "Qqq");
}

class RecordFile : public testing::Test {
protected:
    void SetUp() override
    {
        fresh_application();
        memory_files_reset();
        open_console();
    }

    // Runs the operation to its end; the status when it stopped the program, -1 when it returned.
    template <typename Operation>
    int stop_status(Operation operation)
    {
        try {
            operation();
        } catch (const MemoryProgramEnded& ended) {
            return ended.status;
        }
        return -1;
    }

    static std::string standard_output()
    {
        return {memory_standard_output, memory_standard_output_length};
    }

    static std::string calls()
    {
        std::string made;
        const char* const names[] = {"create", "write", "sync", "close", "empty"};
        for (std::size_t index = 0; index < memory_file_call_count && index < memory_file_call_capacity;
             ++index) {
            if (!made.empty()) made += ' ';
            made += names[static_cast<std::size_t>(memory_file_calls[index])];
        }
        return made;
    }

    static void fill_record()
    {
        auto* const bytes = reinterpret_cast<std::uint8_t*>(&app_record);
        for (std::size_t index = 0; index < app_record_size; ++index) {
            bytes[index] = static_cast<std::uint8_t>(index * 7 + 1);
        }
    }
};

TEST_F(RecordFile, WritesTheRecordInOneWriteThenSyncsBeforeItCloses)
{
    create_record_file(raw_text_of("Raven\r"));
    fill_record();
    write_record_file();
    EXPECT_EQ(calls(), "create write sync close");
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(memory_file.bytes), memory_file.length),
              record_bytes());
    EXPECT_FALSE(memory_file.open);
    EXPECT_FALSE(record_file_is_open());
}

TEST_F(RecordFile, SlashInTheNameIsRefusedBeforeTheFileSystemIsAsked)
{
    for (const std::string_view handle : {"a/b\r"sv, "/\r"sv, "//\r"sv, "ab/c\r"sv}) {
        fresh_application();
        memory_files_reset();
        open_console();
        EXPECT_EQ(stop_status([&] { create_record_file(raw_text_of(handle)); }), 3);
        EXPECT_EQ(standard_output(), "Runtime error 003 at create_record_file.\r\n");
        EXPECT_EQ(memory_file_call_count, 0u);
        EXPECT_FALSE(record_file_is_open());
    }
    // Behind a zero byte the slash never reaches the file system.
    fresh_application();
    memory_files_reset();
    open_console();
    create_record_file(raw_text_of("\0K/\r"sv));
    EXPECT_STREQ(memory_file.name, "zyke_app.");
}

TEST_F(RecordFile, EachFailedFileOperationStopsAtItsOwnCheck)
{
    const struct {
        const char* what;
        MemoryFileCall failing;
        std::uint16_t error_number;  // 0: a write that stores 200 bytes without an error
        int status;
        const char* message;
        const char* calls;
        std::size_t bytes_in_file;
        bool left_open;
    } cases[] = {
        {"create refused", MemoryFileCall::create, 5, 5, "Runtime error 005 at create_record_file.\r\n",
         "create", 0, false},
        {"write fault", MemoryFileCall::write, 160, 160, "Runtime error 160 at write_record_file.\r\n",
         "create write empty", 0, true},
        {"short write", MemoryFileCall::write, 0, 101, "Runtime error 101 at write_record_file.\r\n",
         "create write empty", 0, true},
        {"sync fault", MemoryFileCall::sync, 160, 160, "Runtime error 160 at sync_record_file.\r\n",
         "create write sync empty", 0, true},
        {"close refused", MemoryFileCall::close, 162, 162, "Runtime error 162 at close_record_file.\r\n",
         "create write sync close", 438, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_application();
        memory_files_reset();
        open_console();
        fill_record();
        if (c.error_number != 0) {
            memory_files_fail(c.failing, c.error_number);
        } else {
            memory_files_limit_write(200);
        }
        const int status = stop_status([] {
            create_record_file(raw_text_of("Raven\r"));
            write_record_file();
        });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(standard_output(), c.message);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(memory_file.length, c.bytes_in_file);
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(memory_file.bytes), memory_file.length),
                  record_bytes().substr(0, c.bytes_in_file));
        EXPECT_EQ(record_file_is_open(), c.left_open) << "a close that fails still counts as done";
    }
}

TEST_F(RecordFile, AFailedCutKeepsTheWritesErrorNumber)
{
    fill_record();
    memory_files_limit_write(200);
    memory_files_fail(MemoryFileCall::empty, 160);
    const int status = stop_status([] {
        create_record_file(raw_text_of("Raven\r"));
        write_record_file();
    });
    EXPECT_EQ(status, 101);
    EXPECT_EQ(standard_output(), "Runtime error 101 at write_record_file.\r\n");
    EXPECT_EQ(calls(), "create write empty");
}

}  // namespace
