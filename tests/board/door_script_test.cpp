// The board's door script (deploy/zykeapp-door) as Synchronet runs it: in the node's directory,
// with the drop file's name relative to it. Every call gets a directory of its own, so that two
// callers whose handles begin alike both keep their applications, and the group that the script
// names reads them.

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/app_screen.h"
#include "support/board.h"
#include "support/site_copy.h"

namespace {

// Names beginning with a dot are left out, which also drops "." and "..". readdir promises no
// order, so the names are sorted to compare with fixed lists. A folder that cannot be opened gives
// an empty list, just as an empty one does.
std::vector<std::string> entries_of(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(directory)) {
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        }
        closedir(directory);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened gives an empty string, so callers check the size before they index
// into it.
std::string read_whole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(DoorScript, EveryCallKeepsItsApplicationInADirectoryOfItsOwn)
{
    TemporaryDirectory scratch;
    const std::string node = scratch.path() + "/node1";
    const std::string calls = scratch.path() + "/door";
    ASSERT_EQ(mkdir(node.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(calls.c_str(), 0700), 0);
    const std::string script = scratch.path() + "/zykeapp-door";
    // Root may give the directory any group: one that is not its own shows the setting at work.
    const gid_t readers = geteuid() == 0 ? 65534 : getgid();
    const group* readers_group = getgrgid(readers);
    ASSERT_NE(readers_group, nullptr);
    ASSERT_TRUE(site_copy("zykeapp-door", script,
                          {{"/var/lib/zykeapp/door", calls},
                           {"zykeapp=/usr/bin/zykeapp", "zykeapp=" + program_under_test()},
                           {"group=", std::string("group=") + readers_group->gr_name}}));
    ASSERT_TRUE(write_text_file(node, "DOOR32.SYS", door32_sys({})));

    for (const std::string handle : {"Raven", "Ravel"}) {
        SCOPED_TRACE(handle);
        PtyOptions options = synchronet_stdio_door(node);
        options.program = "/bin/sh";
        options.arguments = {script, "DOOR32.SYS"};
        PtySession call(options);
        ASSERT_TRUE(go_to_form(call));
        call.send(handle + "\rx\rx\rx\rx\rx\rx\rNx\rx\r" + handle + "\r");
        ASSERT_TRUE(call.wait_until(upload_shown, "the upload screen"));
        call.send("\r");
        EXPECT_EQ(call.wait_exit(), exited_with(0));
        EXPECT_EQ(call.standard_error(), "");
    }

    const std::vector<std::string> made = entries_of(calls);
    ASSERT_EQ(made.size(), 2u);
    std::vector<std::string> handles;
    for (const std::string& name : made) {
        const std::string directory = calls + "/" + name;
        EXPECT_EQ(entries_of(directory), std::vector<std::string>{"zyke_app.Rav"});
        struct stat folder {
        }, file{};
        ASSERT_EQ(stat(directory.c_str(), &folder), 0);
        ASSERT_EQ(stat((directory + "/zyke_app.Rav").c_str(), &file), 0);
        EXPECT_EQ(folder.st_mode & 07777, 02750u);
        EXPECT_EQ(folder.st_gid, readers);
        EXPECT_EQ(file.st_mode & 07777, 0640u);
        EXPECT_EQ(file.st_gid, readers) << "the record is the group's, by the directory's setgid bit";
        const std::string record = read_whole(directory + "/zyke_app.Rav");
        ASSERT_EQ(record.size(), 438u);
        handles.push_back(record.substr(1, static_cast<unsigned char>(record[0])));  // the first slot
    }
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(handles, (std::vector<std::string>{"Ravel\r", "Raven\r"}));
    EXPECT_EQ(entries_of(node), std::vector<std::string>{"DOOR32.SYS"})
        << "the node's directory is the board's";
}

}  // namespace
