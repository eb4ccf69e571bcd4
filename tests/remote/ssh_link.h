#pragma once

// Our own sshd on loopback (tests/remote/sshd_up.sh) and a rate relay in front of it, as a remote
// applicant's network path: the relay carries the server's bytes at the rate given and holds the
// rest. Everything they serve is stopped when the link goes.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The whole of a file, or nothing.
std::string read_whole(const std::string& path);

class SshLink {
public:
    // include: settings read after the server's own (empty: none); rate: bytes a second from the
    // server to the client.
    SshLink(const std::string& directory, const std::string& include, std::size_t rate = 262144);
    ~SshLink();
    SshLink(const SshLink&) = delete;
    SshLink& operator=(const SshLink&) = delete;

    int sshd_status() const
    {
        return sshd_status_;
    }
    std::string log() const;
    // ssh -tt through the relay, running the command on the server's side.
    std::vector<std::string> command(const std::string& remote) const;
    bool relay_listens() const
    {
        return !relay_port_.empty();
    }

private:
    std::string directory_;
    int sshd_status_ = -1;
    std::string ssh_config_;
    std::string relay_port_;
    pid_t relay_ = -1;
};

// The SSH recipe of deploy/, made out for the test's user and directory: the session script
// (with session_changes made to it too, and records kept in applications) and the sshd include
// that gives it to this user. The trial logs in by key: the empty password of the board's account
// is no part of it, and a real account's password must not open this sshd. Returns the
// include's path; empty (and a test failure) when a copy failed.
std::string make_ssh_recipe(const std::string& directory, const std::string& applications,
                            const std::vector<std::pair<std::string, std::string>>& session_changes);
