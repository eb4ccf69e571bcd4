#include "remote/ssh_link.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/pty_session.h"
#include "support/site_copy.h"

namespace {

// A value from sshd_up.sh's NAME=VALUE lines.
std::string value_of(const std::string& settings, const std::string& name)
{
    const std::size_t at = settings.find(name + "=");
    if (at == std::string::npos) return "";
    const std::size_t start = at + name.size() + 1;
    return settings.substr(start, settings.find('\n', start) - start);
}

}  // namespace

std::string read_whole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

SshLink::SshLink(const std::string& directory, const std::string& include, std::size_t rate)
    : directory_(directory)
{
    const std::string up = std::string(ZYKE_REMOTE_SCRIPTS) + "/sshd_up.sh " + directory_ + "/sshd " +
                           include + " >" + directory_ + "/sshd_up.log 2>&1";
    const int status = std::system(up.c_str());
    sshd_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (sshd_status_ != 0) return;
    const std::string settings = read_whole(directory_ + "/sshd/sshd.env");
    ssh_config_ = value_of(settings, "SSH_CONFIG");

    const std::string port_file = directory_ + "/relay.port";
    const std::string server_port = value_of(settings, "SSHD_PORT");
    const std::string rate_text = std::to_string(rate);
    relay_ = fork();
    if (relay_ == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(ZYKE_RATE_RELAY, ZYKE_RATE_RELAY, "--to", server_port.c_str(), "--rate", rate_text.c_str(),
              "--port-file", port_file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int tries = 0; tries < 500 && relay_port_.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        relay_port_ = read_whole(port_file);
        while (!relay_port_.empty() && relay_port_.back() == '\n') relay_port_.pop_back();
    }
}

SshLink::~SshLink()
{
    if (relay_ > 0) {
        kill(relay_, SIGTERM);
        waitpid(relay_, nullptr, 0);
    }
    const std::string down = std::string(ZYKE_REMOTE_SCRIPTS) + "/sshd_down.sh " + directory_ + "/sshd";
    if (std::system(down.c_str()) != 0) ADD_FAILURE() << "sshd_down.sh failed";
}

std::string SshLink::log() const
{
    return read_whole(directory_ + "/sshd_up.log") + read_whole(directory_ + "/sshd/sshd.log");
}

std::vector<std::string> SshLink::command(const std::string& remote) const
{
    return {"ssh", "-F", ssh_config_, "-p", relay_port_, "-tt", "zyke-trial", remote};
}

std::string make_ssh_recipe(const std::string& directory, const std::string& applications,
                            const std::vector<std::pair<std::string, std::string>>& session_changes)
{
    const std::string session = directory + "/zykeapp-session";
    std::vector<std::pair<std::string, std::string>> changes = {
        {"/var/lib/zykeapp/applications", applications},
        {"zykeapp=/usr/bin/zykeapp", "zykeapp=" + program_under_test()}};
    changes.insert(changes.end(), session_changes.begin(), session_changes.end());
    if (!site_copy("zykeapp-session", session, changes)) return "";
    const passwd* user = getpwuid(getuid());
    if (user == nullptr) {
        ADD_FAILURE() << "no name for this user";
        return "";
    }
    const std::string include = directory + "/zykeapp.conf";
    if (!site_copy("sshd-zykeapp.conf", include,
                   {{"Match User apply", std::string("Match User ") + user->pw_name},
                    {"/usr/local/sbin/zykeapp-session", session},
                    {"PermitEmptyPasswords yes", "PermitEmptyPasswords no"}})) {
        return "";
    }
    return include;
}
