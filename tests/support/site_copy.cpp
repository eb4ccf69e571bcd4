#include "support/site_copy.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/child_process.h"

std::string deploy_file(const std::string& name)
{
    return std::string(ZYKE_SOURCE_DIR) + "/deploy/" + name;
}

bool site_copy(const std::string& name, const std::string& destination,
               const std::vector<std::pair<std::string, std::string>>& replacements)
{
    std::vector<std::string> arguments = {"sh", std::string(ZYKE_SOURCE_DIR) + "/tools/site_copy",
                                          deploy_file(name), destination};
    for (const auto& [old_text, new_text] : replacements) {
        arguments.push_back(old_text);
        arguments.push_back(new_text);
    }
    std::vector<char*> argv = pointers_to(arguments);
    const pid_t pid = fork();
    if (pid == 0) {
        execv("/bin/sh", argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || process_end_of(status) != ProcessEnd{true, 0, 0}) {
        ADD_FAILURE() << "tools/site_copy could not copy deploy/" << name << " to " << destination;
        return false;
    }
    return true;
}
