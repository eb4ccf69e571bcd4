#include "support/link_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The relay holds at most this much, as sshd's channel window (1 MiB for a session with a tty)
// and the sockets' buffers do; beyond it the program's side is left unread, and its writes block.
constexpr std::size_t link_holds_at_most = 4 << 20;

std::vector<std::string> environment_of(const LinkOptions& options)
{
    std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
                                            "HOME=" + options.working_directory};
    if (!options.term.empty()) environment.push_back("TERM=" + options.term);
    if (!options.colorterm.empty()) environment.push_back("COLORTERM=" + options.colorterm);
    if (!options.lang.empty()) environment.push_back("LANG=" + options.lang);
    add_sanitizer_settings(environment);
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    return environment;
}

}  // namespace

LinkSession::LinkSession(LinkOptions options) : options_(std::move(options))
{
    screen_ = std::make_unique<VtermScreen>(options_.rows, options_.columns);
    if (options_.terminal) screen_->behave_as(*options_.terminal);
    screen_->on_answer([this](std::string_view bytes) {
        if (options_.answers) {
            answers_.append(bytes);
            answers_sent_ += bytes.size();
        } else {
            answers_dropped_ += bytes.size();
        }
    });
    if (options_.command.empty()) {
        error_ = "no command";
        return;
    }

    winsize size{};
    size.ws_row = static_cast<unsigned short>(options_.rows);
    size.ws_col = static_cast<unsigned short>(options_.columns);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
        error_ = std::string("openpty: ") + std::strerror(errno);
        return;
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);

    std::vector<std::string> environment = environment_of(options_);
    std::vector<char*> envp = pointers_to(environment);
    std::vector<std::string> arguments = options_.command;
    std::vector<char*> argv = pointers_to(arguments);
    const std::string directory = options_.working_directory;
    const std::string error_file = options_.standard_error_file;

    pid_ = fork();
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return;
    }
    if (pid_ == 0) {
        reset_signals_in_child();
        setsid();
        if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
        const int error_output = open(error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (error_output < 0) _exit(126);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(error_output, STDERR_FILENO);
        for (int descriptor = 3; descriptor < 256; ++descriptor) close(descriptor);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(slave);
}

LinkSession::~LinkSession()
{
    if (pid_ > 0 && !reaped_) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) close(master_);
}

void LinkSession::read_program_side()
{
    if (master_ < 0 || program_side_closed_) return;
    char buffer[1 << 16];
    while (queue_.size() - queue_start_ < link_holds_at_most) {
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return;
        if (got <= 0) {  // EIO: every descriptor of the program's side is closed
            program_side_closed_ = true;
            return;
        }
        const Clock::time_point now = Clock::now();
        if (read_total_ == 0) first_read_ = now;
        read_total_ += static_cast<std::size_t>(got);
        reads_.push_back(Read{now, static_cast<std::size_t>(got)});
        queue_.append(buffer, static_cast<std::size_t>(got));
        Piece piece{std::max(now, line_free_), {}, static_cast<std::size_t>(got), 0};
        piece.end = piece.start;
        if (options_.rate != 0) {
            piece.end += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(got) / static_cast<double>(options_.rate)));
        }
        line_free_ = piece.end;
        pieces_.push_back(piece);
    }
}

void LinkSession::deliver(Clock::time_point now)
{
    // What has left the rate's line a delay ago has reached the terminal.
    const Clock::time_point left_line = now - std::chrono::milliseconds(options_.delay_ms);
    std::size_t count = 0;
    while (!pieces_.empty()) {
        Piece& piece = pieces_.front();
        std::size_t due = piece.bytes;
        if (left_line < piece.start) {
            due = 0;
        } else if (left_line < piece.end) {
            const double share = std::chrono::duration<double>(left_line - piece.start).count() /
                                 std::chrono::duration<double>(piece.end - piece.start).count();
            due = static_cast<std::size_t>(share * static_cast<double>(piece.bytes));
        }
        count += due - piece.handed;
        piece.handed = due;
        if (due < piece.bytes) break;
        pieces_.pop_front();
    }
    if (count == 0) return;
    const std::string_view piece(queue_.data() + queue_start_, count);
    delivered_.append(piece);
    screen_->feed(piece);
    queue_start_ += count;
    delivered_total_ += count;
    last_delivery_ = now;
    if (queue_start_ == queue_.size() || queue_start_ > (1 << 20)) {
        queue_.erase(0, queue_start_);
        queue_start_ = 0;
    }
}

void LinkSession::send_answers()
{
    if (!answers_.empty()) send(std::exchange(answers_, std::string()));
}

std::size_t LinkSession::pump(std::chrono::milliseconds wait)
{
    const std::size_t before = delivered_total_;
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        read_program_side();
        const Clock::time_point now = Clock::now();
        deliver(now);
        screen_->send_due_answers();
        send_answers();
        send_due(now);
        if (now >= deadline) break;
        const bool holding = queue_start_ < queue_.size() || !to_program_.empty();
        auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
        if (holding) pause = std::min<std::chrono::nanoseconds>(pause, 500us);
        const timespec timeout{0, static_cast<long>(pause.count())};
        pollfd ready{master_, POLLIN, 0};
        const bool watch =
            master_ >= 0 && !program_side_closed_ && queue_.size() - queue_start_ < link_holds_at_most;
        ppoll(watch ? &ready : nullptr, watch ? 1 : 0, &timeout, nullptr);
    }
    return delivered_total_ - before;
}

bool LinkSession::wait_until(const std::function<bool(const VtermScreen&)>& condition,
                             std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!condition(*screen_)) {
        if (Clock::now() >= deadline) return false;
        pump(1ms);
    }
    return true;
}

bool LinkSession::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    Clock::time_point last = Clock::now();
    while (Clock::now() < deadline) {
        if (pump(2ms) > 0 || queue_start_ < queue_.size() || !to_program_.empty()) {
            last = Clock::now();
        } else if (Clock::now() - last >= quiet) {
            return true;
        }
    }
    return false;
}

void LinkSession::send(std::string_view bytes)
{
    if (options_.delay_ms == 0 && to_program_.empty()) {
        write_now(bytes);
        return;
    }
    to_program_.push_back(
        Due{Clock::now() + std::chrono::milliseconds(options_.delay_ms), std::string(bytes)});
}

void LinkSession::send_due(Clock::time_point now)
{
    while (!to_program_.empty() && to_program_.front().time <= now) {
        const std::string bytes = std::move(to_program_.front().bytes);
        to_program_.pop_front();
        write_now(bytes);
    }
}

void LinkSession::write_now(std::string_view bytes)
{
    while (!bytes.empty() && master_ >= 0 && !program_side_closed_) {
        const ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            read_program_side();  // the program's input is full: let it read while it writes
            pollfd ready{master_, POLLOUT, 0};
            poll(&ready, 1, 1);
        } else {
            return;
        }
    }
}

void LinkSession::send_signal(int number)
{
    if (pid_ > 0 && !reaped_) kill(pid_, number);
}

bool LinkSession::running()
{
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        end_ = process_end_of(status);
        return false;
    }
    return true;
}

ProcessEnd LinkSession::wait_exit(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        pump(2ms);
        const bool drained = (program_side_closed_ || master_ < 0) && queue_start_ == queue_.size();
        if (!running() && drained) return end_;
        if (Clock::now() >= deadline) return running() ? ProcessEnd{} : end_;
    }
}
