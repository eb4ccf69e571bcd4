// zyke_rate_relay: a slow network path on loopback, for trying the program as a remote applicant.
//
//   zyke_rate_relay --to PORT [--rate BYTES_PER_SECOND] [--delay MS] [--port-file FILE]
//
// Listens on 127.0.0.1 (a free port, printed on standard output and written to FILE), and joins
// each connection to 127.0.0.1:PORT. What the server sends is read at once and held, as a
// network path with deep buffers holds it, and goes through a line of the rate (0: no limit) one
// byte after another, as a serial line or a bottleneck router sends it: a byte leaves the line
// when the bytes before it have and its own time at the rate has passed, so no burst, however
// small, goes faster than the rate, and a line left idle saves up no credit. Every byte then
// takes MS more to arrive, in both directions (the client's bytes are not rate-limited). One
// process a connection; the relay runs until it is killed (SIGTERM), and its connections end
// with it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// Beyond this much held, the server's side is left unread, so TCP pushes back on it.
constexpr std::size_t held_at_most = 16 << 20;

// What was read at once, and when its first and last bytes leave the rate's line.
struct Chunk {
    Clock::time_point start;
    Clock::time_point end;
    std::string bytes;
    std::size_t written = 0;
};

// One direction of a connection: read from `from`, held, written to `to`.
struct Direction {
    int from = -1;
    int to = -1;
    double rate = 0;  // 0: no limit
    Clock::duration delay{};
    std::deque<Chunk> held;
    std::size_t held_bytes = 0;
    Clock::time_point line_free = Clock::now();  // when the line has sent everything held
    bool from_closed = false;

    bool wants_input() const
    {
        return !from_closed && held_bytes < held_at_most;
    }
    // False when the connection is over.
    bool read_some()
    {
        char buffer[1 << 16];
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
        if (got <= 0) {
            from_closed = true;
            return true;
        }
        const Clock::time_point now = Clock::now();
        Chunk chunk;
        chunk.start = std::max(now, line_free);
        chunk.end = chunk.start;
        if (rate != 0) {
            chunk.end += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(static_cast<double>(got) / rate));
        }
        line_free = chunk.end;
        chunk.bytes.assign(buffer, static_cast<std::size_t>(got));
        held.push_back(std::move(chunk));
        held_bytes += static_cast<std::size_t>(got);
        return true;
    }
    // How many of the chunk's bytes have arrived at the far end by `now`.
    std::size_t arrived(const Chunk& chunk, Clock::time_point now) const
    {
        const Clock::time_point left_line = now - delay;
        if (left_line >= chunk.end) return chunk.bytes.size();
        if (left_line < chunk.start) return 0;
        const double share = std::chrono::duration<double>(left_line - chunk.start).count() /
                             std::chrono::duration<double>(chunk.end - chunk.start).count();
        return static_cast<std::size_t>(share * static_cast<double>(chunk.bytes.size()));
    }
    // Writes what has arrived; false when the other side is gone.
    bool write_due(Clock::time_point now)
    {
        while (!held.empty()) {
            Chunk& chunk = held.front();
            const std::size_t due = arrived(chunk, now);
            if (due <= chunk.written) return true;
            const ssize_t written = write(to, chunk.bytes.data() + chunk.written, due - chunk.written);
            if (written < 0 && (errno == EINTR || errno == EAGAIN)) return true;
            if (written <= 0) return false;
            chunk.written += static_cast<std::size_t>(written);
            held_bytes -= static_cast<std::size_t>(written);
            if (chunk.written < chunk.bytes.size()) return true;
            held.pop_front();
        }
        if (from_closed) shutdown(to, SHUT_WR);
        return true;
    }
    bool done() const
    {
        return from_closed && held.empty();
    }
};

int connect_to(int port)
{
    const int socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket_fd);
        return -1;
    }
    return socket_fd;
}

void relay_connection(int client, int server_port, double rate, Clock::duration delay)
{
    const int server = connect_to(server_port);
    if (server < 0) {
        std::fprintf(stderr, "zyke_rate_relay: cannot reach port %d: %s\n", server_port,
                     std::strerror(errno));
        return;
    }
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
    fcntl(server, F_SETFL, fcntl(server, F_GETFL) | O_NONBLOCK);
    Direction down;
    down.from = server;
    down.to = client;
    down.rate = rate;
    down.delay = delay;
    Direction up;
    up.from = client;
    up.to = server;
    up.rate = 0;
    up.delay = delay;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (!down.write_due(now) || !up.write_due(now)) return;
        if (down.done() && up.done()) return;
        pollfd watched[2] = {{server, static_cast<short>(down.wants_input() ? POLLIN : 0), 0},
                             {client, static_cast<short>(up.wants_input() ? POLLIN : 0), 0}};
        const bool waiting = !down.held.empty() || !up.held.empty();
        const timespec pause{0, waiting ? 500'000 : 100'000'000};
        if (ppoll(watched, 2, &pause, nullptr) < 0 && errno != EINTR) return;
        if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) down.read_some();
        if (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) up.read_some();
    }
}

void reap_children(int)
{
    const int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {}
    errno = saved;
}

}  // namespace

int main(int argc, char** argv)
{
    int server_port = 0;
    double rate = 0;
    long delay_ms = 0;
    const char* port_file = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--to") {
            server_port = std::atoi(argv[i + 1]);
        } else if (option == "--rate") {
            rate = std::atof(argv[i + 1]);
        } else if (option == "--delay") {
            delay_ms = std::atol(argv[i + 1]);
        } else if (option == "--port-file") {
            port_file = argv[i + 1];
        } else {
            server_port = 0;
            break;
        }
    }
    if (server_port <= 0 || argc % 2 == 0) {
        std::fprintf(stderr,
                     "usage: zyke_rate_relay --to PORT [--rate BYTES_PER_SECOND] [--delay MS] "
                     "[--port-file FILE]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGCHLD, reap_children);

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::fprintf(stderr, "zyke_rate_relay: cannot listen on loopback: %s\n", std::strerror(errno));
        return 1;
    }
    const int port = ntohs(address.sin_port);
    std::printf("%d\n", port);
    std::fflush(stdout);
    if (port_file != nullptr) {
        // Written whole under another name first, so a reader never sees half a number.
        const std::string partial = std::string(port_file) + ".partial";
        if (FILE* file = std::fopen(partial.c_str(), "w")) {
            std::fprintf(file, "%d\n", port);
            std::fclose(file);
            std::rename(partial.c_str(), port_file);
        }
    }
    for (;;) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(listener);
            signal(SIGCHLD, SIG_DFL);
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // a connection ends with its relay
            relay_connection(client, server_port, rate, std::chrono::milliseconds(delay_ms));
            _exit(0);
        }
        close(client);
    }
}
