#include "support/board.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

std::string door32_sys(const DropFile& drop)
{
    return std::to_string(drop.comm_type) + "\r\n" + std::to_string(drop.handle) +
           "\r\n38400\r\nSilent Quarters\r\n7\r\nJo Bloggs\r\nRaven\r\n50\r\n" +
           std::to_string(drop.minutes_left) + "\r\n" + std::to_string(drop.emulation) + "\r\n1\r\n";
}

bool write_text_file(const std::string& folder, const std::string& name, const std::string& content)
{
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file << content;
    file.close();
    if (!file) ADD_FAILURE() << "cannot write " << folder << "/" << name;
    return static_cast<bool>(file);
}

PtyOptions synchronet_stdio_door(const std::string& folder)
{
    PtyOptions options;
    options.arguments = {"--door32", folder + "/DOOR32.SYS"};
    options.working_directory = folder;
    options.term = "pc3";
    options.colorterm = "";
    options.lang = "";
    options.screen_cp437 = true;
    return options;
}

SocketBoard::SocketBoard(const std::string& folder, DropFile drop, bool telnet)
    : folder_(folder), drop_(drop), telnet_(telnet)
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "the board cannot listen: " << std::strerror(errno);
        return;
    }
    port_ = ntohs(address.sin_port);
}

SocketBoard::~SocketBoard()
{
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (listener_ >= 0) close(listener_);
    if (stderr_pipe_ >= 0) close(stderr_pipe_);
}

bool SocketBoard::answer_call(std::chrono::milliseconds timeout)
{
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) {
        ADD_FAILURE() << "no caller came to the board";
        return false;
    }
    const int line = accept4(listener_, nullptr, nullptr, 0);  // inherited by the door: no CLOEXEC
    if (line < 0) {
        ADD_FAILURE() << "accept: " << std::strerror(errno);
        return false;
    }
    if (telnet_) {
        static const char character_mode[] = "\xff\xfb\x01\xff\xfb\x03";  // WILL ECHO, WILL SGA
        if (write(line, character_mode, sizeof character_mode - 1) < 0)
            ADD_FAILURE() << "write to the caller";
    }
    DropFile drop = drop_;
    drop.comm_type = 2;
    drop.handle = line;
    if (!write_text_file(folder_, "DOOR32.SYS", door32_sys(drop))) return false;

    std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + folder_};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LLVM_PROFILE_FILE"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    environment.insert(environment.end(), door_environment.begin(), door_environment.end());
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = program_under_test();
    std::string option = "--door32";
    std::string path = folder_ + "/DOOR32.SYS";
    char* argv[] = {program.data(), option.data(), path.data(), nullptr};

    int err_pipe[2];
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        close(line);
        return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
        reset_signals_in_child();
        setsid();  // no controlling terminal: the socket is the only line
        const int null = open("/dev/null", O_RDWR);
        if (null < 0) _exit(126);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        for (int descriptor = 3; descriptor < 256; ++descriptor) {
            if (descriptor != line) close(descriptor);
        }
        if (chdir(folder_.c_str()) != 0) _exit(126);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(err_pipe[1]);
    close(line);  // the door's now: its end closes the caller's connection
    stderr_pipe_ = err_pipe[0];
    fcntl(stderr_pipe_, F_SETFL, O_NONBLOCK);
    if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    return pid_ > 0;
}

bool SocketBoard::running()
{
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    reaped_ = true;
    end_ = process_end_of(status);
    return false;
}

ProcessEnd SocketBoard::wait_exit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the door did not end within " << timeout.count() << " ms";
            return ProcessEnd{};
        }
        drain();
        std::this_thread::sleep_for(2ms);
    }
    drain();
    return end_;
}

const std::string& SocketBoard::standard_error()
{
    drain();
    return stderr_text_;
}

void SocketBoard::drain()
{
    if (stderr_pipe_ < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(stderr_pipe_, buffer, sizeof buffer);
        if (got > 0) {
            stderr_text_.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

bool process_exists(pid_t pid)
{
    return kill(pid, 0) == 0 || errno != ESRCH;
}
