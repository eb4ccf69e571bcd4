// zykeread on files that are not records, on hostile file names, and on wrong command lines.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "reader_directory.h"
#include "record_fixtures.h"
#include "support/output_checks.h"

namespace {

const std::string good_record = record_bytes('N', {{handle, "Raven\r"},
                                                   {real_name, "Jo\bohn\r"},
                                                   {voice_phone, "\r"},
                                                   {town_county, "\r"},
                                                   {position, "\r"},
                                                   {work_per_month, "\r"},
                                                   {groups, "\r"},
                                                   {comment_1, "\r"},
                                                   {comment_2, "\r"},
                                                   {comment_3, "\r"}});

std::string with_byte(std::string record, std::size_t offset, char value)
{
    record[offset] = value;
    return record;
}

enum class Make { file, directory, nothing, unreadable_file };

struct BadFile {
    const char* title;
    Make make;
    std::string bytes;
    std::string fault;  // what zykeread says after "zykeread: NAME: "
};

const BadFile bad_files[] = {
    {"one byte short", Make::file, good_record.substr(0, 437),
     "not an application record: 437 bytes long, a record is 438 bytes"},
    {"one byte over", Make::file, good_record + "\r",
     "not an application record: 439 bytes long, a record is 438 bytes"},
    {"a length byte of 200 in a slot of 35", Make::file, with_byte(good_record, real_name.offset, '\xc8'),
     "not an application record: the length byte of real_name (offset 36) is 200, above its capacity of 35"},
    {"a length byte one above the capacity", Make::file, with_byte(good_record, voice_phone.offset, 21),
     "not an application record: the length byte of voice_phone (offset 72) is 21, above its capacity of 20"},
    {"the SysOp answer X", Make::file, with_byte(good_record, is_sysop_offset, 'X'),
     "not an application record: the SysOp answer (offset 242) is \"X\", not \"Y\" or \"N\""},
    {"a lower-case SysOp answer", Make::file, with_byte(good_record, is_sysop_offset, 'y'),
     "not an application record: the SysOp answer (offset 242) is \"y\", not \"Y\" or \"N\""},
    {"an escape as the SysOp answer", Make::file, with_byte(good_record, is_sysop_offset, '\x1b'),
     "not an application record: the SysOp answer (offset 242) is \"\\x1b\", not \"Y\" or \"N\""},
    {"a directory", Make::directory, "", "cannot read: Is a directory"},
    {"a missing file", Make::nothing, "", "cannot read: No such file or directory"},
    {"a file without read permission", Make::unreadable_file, good_record, "cannot read: Permission denied"},
};

class ZykeReadFiles : public ReaderDirectory {
protected:
    static void make(const BadFile& bad, const std::string& name)
    {
        switch (bad.make) {
            case Make::file:
                write_file(name, bad.bytes);
                break;
            case Make::unreadable_file:
                write_file(name, bad.bytes);
                std::filesystem::permissions(name, std::filesystem::perms::none);
                break;
            case Make::directory:
                std::filesystem::create_directory(name);
                break;
            case Make::nothing:
                break;
        }
    }
};

TEST_F(ZykeReadFiles, ABadFileGetsOneLineAndStatusOneWhileTheGoodOnesAreStillShown)
{
    write_file("zyke_app.Rav", good_record);
    write_file("zyke_app.Kay", with_byte(good_record, handle.offset + 1, 'K'));
    for (const BadFile& bad : bad_files) {
        SCOPED_TRACE(bad.title);
        if (bad.make == Make::unreadable_file && geteuid() == 0) continue;  // root reads it anyway
        make(bad, "zyke_app.bad");
        for (const char* option : {"", "--raw", "--json", "--csv"}) {
            SCOPED_TRACE(option);
            std::vector<std::string> arguments{"zyke_app.Rav", "zyke_app.bad", "zyke_app.Kay"};
            if (*option != '\0') arguments.insert(arguments.begin(), option);
            const ZykeRun run = zykeread(arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "zykeread: zyke_app.bad: " + bad.fault + "\n");
            EXPECT_NE(run.out.find("zyke_app.Rav"), std::string::npos);
            EXPECT_NE(run.out.find("zyke_app.Kay"), std::string::npos);
            EXPECT_EQ(run.out.find("zyke_app.bad"), std::string::npos);
        }
        std::filesystem::remove_all("zyke_app.bad");
    }
}

TEST_F(ZykeReadFiles, EveryBadFileOfOneRunIsNamedInTurn)
{
    std::vector<std::string> arguments{"--json", "zyke_app.Rav"};
    std::string expected_errors;
    int number = 0;
    for (const BadFile& bad : bad_files) {
        if (bad.make == Make::unreadable_file && geteuid() == 0) continue;
        const std::string name = "bad." + std::to_string(++number);
        make(bad, name);
        arguments.push_back(name);
        expected_errors += "zykeread: " + name + ": " + bad.fault + "\n";
    }
    arguments.emplace_back("zyke_app.Rav");
    write_file("zyke_app.Rav", good_record);

    const ZykeRun run = zykeread(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, expected_errors);
    const std::size_t line_end = run.out.find('\n');
    ASSERT_NE(line_end, std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(run.out.substr(0, line_end))["answers"]["real_name"]["text"], "John");
    EXPECT_EQ(run.out.substr(line_end + 1), run.out.substr(0, line_end + 1));
}

// A session's directory with an application broken off (the program makes the file at the handle
// and writes it at the end): the empty one is named, the whole ones shown, and the run succeeds
// unless another file is bad.
TEST_F(ZykeReadFiles, AnEmptyRecordIsNamedButDoesNotFailTheRun)
{
    write_file("zyke_app.Rav", good_record);
    write_file("zyke_app.Bo", "");
    write_file("zyke_app.Kay", with_byte(good_record, handle.offset + 1, 'K'));
    const std::string empty_line =
        "zykeread: zyke_app.Bo: an empty record: the application was broken off before it was written\n";

    const ZykeRun json = zykeread({"--json", "zyke_app.Bo", "zyke_app.Kay", "zyke_app.Rav"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.err, empty_line);
    std::vector<std::string> files;
    std::istringstream lines(json.out);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json object = nlohmann::json::parse(line);
        EXPECT_EQ(object["format"], 1);
        files.push_back(object["file"]);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"zyke_app.Kay", "zyke_app.Rav"}));

    for (const char* option : {"", "--raw", "--csv"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> arguments{"zyke_app.Rav", "zyke_app.Bo"};
        if (*option != '\0') arguments.insert(arguments.begin(), option);
        const ZykeRun run = zykeread(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, empty_line);
        EXPECT_EQ(run.out.find("zyke_app.Bo"), std::string::npos);
    }

    write_file("zyke_app.bad", good_record.substr(0, 437));
    const ZykeRun with_bad = zykeread({"zyke_app.Bo", "zyke_app.bad"});
    EXPECT_EQ(with_bad.status, 1);
    EXPECT_EQ(with_bad.err, empty_line +
                                "zykeread: zyke_app.bad: not an application record: 437 bytes long, a "
                                "record is 438 bytes\n");
}

TEST_F(ZykeReadFiles, FileNamesReachTheTerminalEscaped)
{
    const struct {
        std::string name;
        std::string shown;      // in the default output, --raw, --csv and the error line
        std::string json_name;  // "file" in --json, parsed back
    } names[] = {
        {"zyke_app.\x1b[2J", "zyke_app.\\x1b[2J", "zyke_app.\x1b[2J"},
        {"zyke_app.R\bT", "zyke_app.R\\x08T", "zyke_app.R\bT"},
        {"zyke_app.\xc2\x9b[2J", "zyke_app.\\xc2\\x9b[2J", "zyke_app.\xc2\x9b[2J"},         // C1 CSI
        {"zyke_app.\xff\xfe", "zyke_app.\\xff\\xfe", "zyke_app.\xef\xbf\xbd\xef\xbf\xbd"},  // not UTF-8
        {"zyke_app.\xe2\x80\xa8", "zyke_app.\\xe2\\x80\\xa8", "zyke_app.\xe2\x80\xa8"},     // U+2028
        {"zyke_app.\xc3\xa9t\xc3\xa9", "zyke_app.\xc3\xa9t\xc3\xa9", "zyke_app.\xc3\xa9t\xc3\xa9"},  // été
        {"back\\slash", "back\\\\slash", "back\\slash"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.shown);
        write_file(n.name, good_record);
        for (const char* option : {"", "--raw", "--csv"}) {
            std::vector<std::string> arguments{n.name};
            if (*option != '\0') arguments.insert(arguments.begin(), option);
            const ZykeRun run = zykeread(arguments);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(terminal_safety_fault(run.out, *option == '-' && option[2] == 'c'), "") << option;
            EXPECT_NE(run.out.find(n.shown), std::string::npos) << option;
        }
        const ZykeRun json = zykeread({"--json", n.name});
        EXPECT_EQ(terminal_safety_fault(json.out, false), "");
        EXPECT_EQ(nlohmann::json::parse(json.out)["file"], n.json_name);

        std::filesystem::resize_file(n.name, 437);
        const ZykeRun bad = zykeread({n.name});
        EXPECT_EQ(bad.err, "zykeread: " + n.shown +
                               ": not an application record: 437 bytes long, a record is 438 bytes\n");
        EXPECT_EQ(terminal_safety_fault(bad.err, false), "");
    }
}

TEST_F(ZykeReadFiles, WrongUsageEndsWithStatusTwoAndNothingRead)
{
    write_file("zyke_app.Rav", good_record);
    const std::string hint = "\nTry 'zykeread --help' for more information.\n";
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{}, "zykeread: no file given" + hint},
        {{"--raw"}, "zykeread: no file given" + hint},
        {{"--bogus", "zyke_app.Rav"}, "zykeread: unknown option '--bogus'" + hint},
        {{"-x", "zyke_app.Rav"}, "zykeread: unknown option '-x'" + hint},
        {{"--\x1b[2J", "zyke_app.Rav"}, "zykeread: unknown option '--\\x1b[2J'" + hint},
        {{"--json", "--csv", "zyke_app.Rav"}, "zykeread: --json and --csv cannot be given together" + hint},
        {{"zyke_app.Rav", "--raw", "--json"}, "zykeread: --raw and --json cannot be given together" + hint},
    };
    for (const auto& c : cases) {
        const ZykeRun run = zykeread(c.arguments);
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(ZykeReadFiles, OptionsAnywhereAndFilesAfterTheDoubleDash)
{
    write_file("zyke_app.Rav", good_record);
    write_file("--raw", good_record);
    EXPECT_EQ(zykeread({"zyke_app.Rav", "--json"}).out.substr(0, 20), "{\"format\":1,\"file\":\"");
    EXPECT_EQ(zykeread({"--raw", "--raw", "zyke_app.Rav"}).status, 0);

    const ZykeRun dashed = zykeread({"--", "--raw"});
    EXPECT_EQ(dashed.status, 0);
    EXPECT_EQ(dashed.out.substr(0, 25), "--raw\n  Handle:          ");
}

TEST_F(ZykeReadFiles, HelpAndVersionGoToStandardOutput)
{
    const ZykeRun help = zykeread({"--help", "--bogus"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: zykeread [--raw | --json | --csv | --trace] FILE...\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(zykeread({"-h"}).out, help.out);

    const ZykeRun version = zykeread({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("zykeread [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    EXPECT_EQ(zykeread({"-V"}).out, version.out);
}

TEST_F(ZykeReadFiles, ANamedPipeWithoutAWriterReadsAsEmpty)
{
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    const ZykeRun run = zykeread({"pipe"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "zykeread: pipe: not an application record: the file is empty, a record is 438 bytes\n");
}

}  // namespace
