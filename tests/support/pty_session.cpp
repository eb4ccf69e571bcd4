#include "support/pty_session.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/cp437_text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

void set_flags(int descriptor, int status_flags)
{
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | status_flags);
    fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}

void close_if_open(int& descriptor)
{
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
}

// Reads everything a non-blocking pipe holds now; false once it reached end of file.
bool read_pipe(int descriptor, std::string& into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return got < 0;  // EAGAIN: more may come; 0: the writer is gone
        }
    }
}

// The child's environment, made before fork so the child only calls exec.
std::vector<std::string> environment_of(const PtyOptions& options, const std::string& home)
{
    std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home};
    if (!options.term.empty()) environment.push_back("TERM=" + options.term);
    if (!options.colorterm.empty()) environment.push_back("COLORTERM=" + options.colorterm);
    if (!options.lang.empty()) environment.push_back("LANG=" + options.lang);
    if (!options.lc_ctype.empty()) environment.push_back("LC_CTYPE=" + options.lc_ctype);
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    add_sanitizer_settings(environment);
    return environment;
}

// In the child, before exec: a fatal signal that a test sends leaves no core file behind.
void no_core_files()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_CORE, &limit) != 0) return;
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &limit);
}

std::string make_temporary_directory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zyke-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
    }
    return pattern;
}

}  // namespace

std::string describe(const ProcessEnd& end)
{
    if (end.exited) return "exit status " + std::to_string(end.status);
    if (end.signal != 0) return std::string("killed by signal ") + strsignal(end.signal);
    return "still running";
}

bool same_terminal_mode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describe(const termios& mode)
{
    char text[128];
    std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o cc", mode.c_iflag, mode.c_oflag,
                  mode.c_cflag, mode.c_lflag);
    std::string result = text;
    for (const cc_t c : mode.c_cc) result += " " + std::to_string(c);
    return result;
}

std::string screen_text(const VtermScreen& screen)
{
    std::ostringstream out;
    const std::vector<std::string> lines = screen.lines();
    std::size_t shown = lines.size();
    while (shown > 0 && lines[shown - 1].find_first_not_of(' ') == std::string::npos) --shown;
    for (std::size_t row = 0; row < shown; ++row) {
        std::string line = lines[row];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        char number[24];
        std::snprintf(number, sizeof number, "%3zu|", row + 1);
        out << number << line << '\n';
    }
    if (shown < lines.size()) out << "rows " << shown + 1 << "-" << lines.size() << " blank\n";
    out << "cursor at column " << screen.cursor_column() + 1 << ", row " << screen.cursor_row() + 1
        << (screen.cursor_visible() ? ", visible" : ", hidden") << '\n';
    return out.str();
}

std::string program_under_test()
{
    const char* program = std::getenv("ZYKEAPP");
    if (program == nullptr || *program == '\0') {
        ADD_FAILURE() << "ZYKEAPP is not set: it names the zykeapp to run (ctest sets it)";
        return "/nonexistent/zykeapp";
    }
    return program;
}

TemporaryDirectory::TemporaryDirectory() : path_(make_temporary_directory()) {}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

PtySession::PtySession(PtyOptions options) : options_(std::move(options))
{
    screen_ = std::make_unique<VtermScreen>(options_.rows, options_.columns, options_.screen_utf8);
    if (options_.terminal) screen_->behave_as(*options_.terminal);
    if (options_.screen_follows_charset_switch) screen_->follow_charset_switch();
    screen_->on_answer([this](std::string_view bytes) { made_replies_.append(bytes); });
    if (options_.connect_port != 0) {
        connect_to_board();
        return;
    }
    if (options_.program.empty()) options_.program = program_under_test();
    directory_ = options_.working_directory;
    if (directory_.empty()) {
        directory_ = make_temporary_directory();
        own_directory_ = true;
    }

    winsize size{};
    size.ws_row =
        static_cast<unsigned short>(options_.claimed_rows != 0 ? options_.claimed_rows : options_.rows);
    size.ws_col = static_cast<unsigned short>(options_.claimed_columns != 0 ? options_.claimed_columns
                                                                            : options_.columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return;
    }
    set_flags(master_, O_NONBLOCK);
    set_flags(slave_, 0);
    tcgetattr(slave_, &initial_mode_);

    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    const bool output_to_pipe = options_.standard_output == PtyOptions::Output::pipe ||
                                options_.standard_output == PtyOptions::Output::closed_pipe;
    if (output_to_pipe && pipe(out_pipe) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
    }
    if (pipe(err_pipe) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);

    std::vector<std::string> environment = environment_of(options_, directory_);
    std::vector<char*> envp = pointers_to(environment);
    std::vector<std::string> argument_texts = {options_.program};
    argument_texts.insert(argument_texts.end(), options_.arguments.begin(), options_.arguments.end());
    std::vector<char*> argv = pointers_to(argument_texts);
    const std::string input = options_.standard_input;
    const std::string output_file = options_.standard_output_file;
    const PtyOptions::Output output = options_.standard_output;

    pid_ = fork();
    if (pid_ < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return;
    }
    if (pid_ == 0) {
        reset_signals_in_child();
        no_core_files();
        setsid();
        if (ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(126);
        const int in = input.empty() ? slave_ : open(input.c_str(), O_RDONLY);
        int out = slave_;
        if (output == PtyOptions::Output::pipe || output == PtyOptions::Output::closed_pipe)
            out = out_pipe[1];
        if (output == PtyOptions::Output::file) {
            out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (in < 0 || out < 0) _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        for (int descriptor = 3; descriptor < 256; ++descriptor) close(descriptor);
        if (chdir(directory_.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (out_pipe[1] >= 0) close(out_pipe[1]);
    close(err_pipe[1]);
    if (output == PtyOptions::Output::closed_pipe) close_if_open(out_pipe[0]);
    stdout_pipe_ = out_pipe[0];
    stderr_pipe_ = err_pipe[0];
    if (stdout_pipe_ >= 0) set_flags(stdout_pipe_, O_NONBLOCK);
    if (stderr_pipe_ >= 0) set_flags(stderr_pipe_, O_NONBLOCK);
}

void PtySession::connect_to_board()
{
    master_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(options_.connect_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (master_ < 0 || connect(master_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "connecting to the board on port " << options_.connect_port << ": "
                      << std::strerror(errno);
        close_if_open(master_);
        return;
    }
    set_flags(master_, O_NONBLOCK);
}

PtySession::~PtySession()
{
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    close_if_open(master_);
    close_if_open(slave_);
    close_if_open(stdout_pipe_);
    close_if_open(stderr_pipe_);
    if (own_directory_) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

void PtySession::serve_replies(bool all_now)
{
    screen_->send_due_answers();
    std::string made = std::exchange(made_replies_, std::string());
    if (!made.empty() && options_.replies != PtyOptions::Replies::never) {
        const Clock::duration delay =
            options_.replies == PtyOptions::Replies::late ? options_.answer_delay : 0ms;
        replies_.push_back(Reply{Clock::now() + delay, std::move(made)});
    }
    while (!replies_.empty() && master_ >= 0 && (all_now || replies_.front().due <= Clock::now())) {
        std::string& bytes = replies_.front().bytes;
        const ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written <= 0) return;  // the program's input is full: the rest goes next time
        bytes.erase(0, static_cast<std::size_t>(written));
        if (bytes.empty()) replies_.erase(replies_.begin());
    }
}

void PtySession::send_replies_now()
{
    serve_replies(true);
}

std::size_t PtySession::unread_input() const
{
    // In canonical mode (a shell's, after the program) only whole lines count as readable; an
    // answer has no newline. For the count, every byte counts.
    termios mode{};
    if (slave_ < 0 || tcgetattr(slave_, &mode) != 0) return 0;
    termios counting = mode;
    counting.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    tcsetattr(slave_, TCSANOW, &counting);
    int count = 0;
    const bool counted = ioctl(slave_, FIONREAD, &count) == 0;
    tcsetattr(slave_, TCSANOW, &mode);
    return counted ? static_cast<std::size_t>(count) : 0;
}

std::size_t PtySession::pump(std::chrono::milliseconds wait)
{
    serve_replies(false);
    if (master_ < 0) {
        if (wait > 0ms) std::this_thread::sleep_for(wait);
        return 0;
    }
    std::size_t budget = 1 << 16;
    if (read_rate_ != 0) {
        // A link of read_rate_ bytes a second, with no credit for the time it stood idle beyond
        // a few milliseconds' worth.
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - rate_start_).count();
        const double allowed = elapsed * static_cast<double>(read_rate_) - static_cast<double>(rate_bytes_);
        const double burst = static_cast<double>(read_rate_) / 250.0;
        if (allowed > burst) {
            rate_start_ = now - std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(burst / static_cast<double>(read_rate_)));
            rate_bytes_ = 0;
        }
        const double capped = std::min(allowed, burst);
        if (capped < 1.0) {
            std::this_thread::sleep_for(wait > 0ms ? std::min<std::chrono::milliseconds>(wait, 1ms) : 0ms);
            return 0;
        }
        budget = static_cast<std::size_t>(capped);
    }

    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return 0;
    char buffer[1 << 16];
    std::size_t taken = 0;
    while (taken < budget) {
        const ssize_t got = read(master_, buffer, std::min(sizeof buffer, budget - taken));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const std::size_t count = static_cast<std::size_t>(got);
        taken += count;
        terminal_output_.append(buffer, count);
        if (options_.screen_cp437) {
            screen_->feed(cp437_as_utf8(std::string_view(buffer, count)));
        } else {
            screen_->feed(std::string_view(buffer, count));
        }
        if (read_rate_ != 0) rate_bytes_ += count;
        if (on_output_) on_output_();
    }
    serve_replies(false);
    return taken;
}

void PtySession::set_read_rate(std::size_t bytes_per_second)
{
    read_rate_ = bytes_per_second;
    rate_start_ = Clock::now();
    rate_bytes_ = 0;
}

void PtySession::send(std::string_view bytes)
{
    while (!bytes.empty() && master_ >= 0) {
        const ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
            pump(1ms);  // the program's input is full: let it read while it writes
        } else {
            ADD_FAILURE() << "writing to the terminal: " << std::strerror(errno);
            return;
        }
    }
}

void PtySession::type(std::string_view text, std::chrono::milliseconds gap)
{
    // A key is one write: a terminal never puts its answers inside a typed UTF-8 character.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        if (static_cast<unsigned char>(text[at]) >= 0xC0) {
            while (at + length < text.size() &&
                   (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
                ++length;
        }
        send(text.substr(at, length));
        at += length;
        const Clock::time_point until = Clock::now() + gap;
        do pump(gap);
        while (Clock::now() < until);
    }
}

bool PtySession::wait_until(const std::function<bool(const VtermScreen&)>& condition, std::string_view what,
                            std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (condition(*screen_)) return true;
        if (Clock::now() >= deadline) break;
        pump(2ms);
    }
    ADD_FAILURE() << "timed out after " << timeout.count() << " ms waiting for " << what << " ("
                  << (running() ? "the program is running" : "the program has ended: " + describe(end_))
                  << ")\n"
                  << screen_text(*screen_) << "standard error: " << standard_error();
    return false;
}

void PtySession::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    Clock::time_point last = Clock::now();
    while (Clock::now() < deadline) {
        if (pump(2ms) > 0) {
            last = Clock::now();
        } else if (Clock::now() - last >= quiet) {
            return;
        }
    }
}

void PtySession::resize(int rows, int columns)
{
    pump();  // what was sent for the old size is drawn at the old size
    screen_->resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (master_ >= 0 && ioctl(master_, TIOCSWINSZ, &size) != 0) {
        ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
    }
}

void PtySession::claim_size(int rows, int columns)
{
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (master_ >= 0 && ioctl(master_, TIOCSWINSZ, &size) != 0) {
        ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
    }
}

void PtySession::send_signal(int number)
{
    if (pid_ > 0 && !reaped_) kill(pid_, number);
}

void PtySession::write_as_another_program(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(slave_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ADD_FAILURE() << "write on the terminal: " << std::strerror(errno);
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool PtySession::wait_until_stopped(std::chrono::milliseconds timeout)
{
    // The state is the field after the command's name in /proc/PID/stat; T is stopped.
    const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
    const Clock::time_point deadline = Clock::now() + timeout;
    while (running() && Clock::now() < deadline) {
        pump(1ms);
        std::ifstream file(path);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::size_t after_name = text.rfind(')');
        if (after_name != std::string::npos && after_name + 2 < text.size() && text[after_name + 2] == 'T') {
            pump();
            return true;
        }
    }
    ADD_FAILURE() << "timed out after " << timeout.count() << " ms waiting for the program to stop ("
                  << (running() ? "it is running" : "it has ended: " + describe(end_)) << ")";
    return false;
}

void PtySession::close_master()
{
    close_if_open(master_);
}

bool PtySession::wait_until_idle(std::string_view what, std::chrono::milliseconds timeout)
{
    // /proc/PID/syscall: the call the process is blocked in, then its arguments; ppoll's third
    // argument is the timeout, 0x0 for none.
    const std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
    const Clock::time_point deadline = Clock::now() + timeout;
    while (running() && Clock::now() < deadline) {
        std::ifstream file(path);
        long number = -1;
        std::string descriptors, count, wait_timeout;
        if (file >> number >> descriptors >> count >> wait_timeout && number == SYS_ppoll &&
            wait_timeout == "0x0") {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "timed out after " << timeout.count() << " ms waiting for " << what << " ("
                  << (running() ? "the program is running" : "the program has ended: " + describe(end_))
                  << ")";
    return false;
}

bool PtySession::running()
{
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        reaped_ = true;
        end_ = process_end_of(status);
        return false;
    }
    return true;
}

ProcessEnd PtySession::wait_exit(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "the program did not end within " << timeout.count() << " ms\n"
                          << screen_text(*screen_);
            return ProcessEnd{};
        }
        pump(2ms);
        drain_pipes();
    }
    // What it wrote last is in the terminal's buffer already.
    while (pump(0ms) > 0) {}
    drain_pipes();
    return end_;
}

termios PtySession::terminal_mode() const
{
    termios mode{};
    if (slave_ >= 0 && tcgetattr(slave_, &mode) != 0) {
        ADD_FAILURE() << "tcgetattr: " << std::strerror(errno);
    }
    return mode;
}

void PtySession::drain_pipes()
{
    if (stdout_pipe_ >= 0 && !read_pipe(stdout_pipe_, stdout_text_)) close_if_open(stdout_pipe_);
    if (stderr_pipe_ >= 0 && !read_pipe(stderr_pipe_, stderr_text_)) close_if_open(stderr_pipe_);
}

const std::string& PtySession::standard_output()
{
    drain_pipes();
    return stdout_text_;
}

const std::string& PtySession::standard_error()
{
    drain_pipes();
    return stderr_text_;
}

std::chrono::nanoseconds PtySession::cpu_time() const
{
    // schedstat's first field is the time on a CPU in nanoseconds, finer than stat's ticks.
    std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
    long long on_cpu = 0;
    if (schedstat >> on_cpu) return std::chrono::nanoseconds(on_cpu);

    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t after_name = text.rfind(')');
    if (after_name == std::string::npos) return std::chrono::nanoseconds(-1);
    std::istringstream fields(text.substr(after_name + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) user = std::stoll(field);
        if (index == 15) system = std::stoll(field);
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    return std::chrono::nanoseconds((user + system) * 1'000'000'000LL / ticks);
}

std::string PtySession::read_file(const std::string& name) const
{
    std::ifstream file(directory_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<std::string> PtySession::directory_entries() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

DetachedRun run_without_terminal(const std::string& program, const std::string& directory,
                                 std::chrono::milliseconds timeout)
{
    DetachedRun run;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }
    PtyOptions defaults;
    std::vector<std::string> environment = environment_of(defaults, directory);
    std::vector<char*> envp = pointers_to(environment);
    std::vector<std::string> argument_texts = {program};
    std::vector<char*> argv = pointers_to(argument_texts);

    const pid_t pid = fork();
    if (pid == 0) {
        reset_signals_in_child();
        setsid();  // a new session has no controlling terminal
        const int null = open("/dev/null", O_RDONLY);
        if (null < 0) _exit(126);
        dup2(null, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        for (int descriptor = 3; descriptor < 256; ++descriptor) close(descriptor);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    set_flags(out_pipe[0], O_NONBLOCK);
    set_flags(err_pipe[0], O_NONBLOCK);
    const Clock::time_point deadline = Clock::now() + timeout;
    int status = 0;
    bool done = false;
    while (!done) {
        done = waitpid(pid, &status, WNOHANG) == pid;
        if (!done && Clock::now() >= deadline) {
            ADD_FAILURE() << "the program without a terminal did not end within " << timeout.count() << " ms";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        read_pipe(out_pipe[0], run.standard_output);
        read_pipe(err_pipe[0], run.standard_error);
        if (!done) std::this_thread::sleep_for(2ms);
    }
    read_pipe(out_pipe[0], run.standard_output);
    read_pipe(err_pipe[0], run.standard_error);
    close(out_pipe[0]);
    close(err_pipe[0]);
    run.end = process_end_of(status);
    return run;
}
