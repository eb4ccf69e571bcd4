#include "stops/stops.h"

#include "pc/pc.h"

std::uint16_t pending_error;

namespace {

// How far the stop under way has come. A stop can begin inside another: the closing hook acts on
// a pending break by stopping with 255. The inner stop then carries on from where the outer one
// is, with its own status and message, and the outer one never resumes; so the hook runs once
// and the platform shuts down once, however the stops nest.
enum class StopStep : std::uint8_t {
    running,        // no stop yet
    closing,        // the closing hook runs
    shutting_down,  // the platform gives the terminal back
};

struct Stop {
    StopStep step;
    std::uint8_t status;
    std::uint16_t error_number;
    const char* location;  // an error stop's, for its message; null for none
};

Stop stop;
void (*closing_hook)();

// "Runtime error " NNN " at " LOCATION "." CR LF, in one write.
void write_error_message(std::uint16_t number, const char* location)
{
    char message[160];
    std::size_t length = 0;
    const auto append = [&](const char* text) {
        while (*text != '\0' && length < sizeof message - 3) message[length++] = *text++;
    };
    append("Runtime error ");
    message[length++] = static_cast<char>('0' + number / 100 % 10);
    message[length++] = static_cast<char>('0' + number / 10 % 10);
    message[length++] = static_cast<char>('0' + number % 10);
    append(" at ");
    append(location);
    append(".\r\n");
    pc_write_standard_output(message, length);
}

[[noreturn]] void end_program(std::uint8_t status, std::uint16_t error_number, const char* location)
{
    stop.status = status;
    stop.error_number = error_number;
    stop.location = location;
    if (stop.step == StopStep::running) {
        stop.step = StopStep::closing;
        if (closing_hook != nullptr) closing_hook();  // a pending break stops again, from here
    }
    if (stop.step == StopStep::closing) {
        stop.step = StopStep::shutting_down;
        pc_shutdown();
    }
    if (stop.location != nullptr) write_error_message(stop.error_number, stop.location);
    pc_exit(stop.status);
}

}  // namespace

void stop_program(std::uint8_t status)
{
    end_program(status, 0, nullptr);
}

void error_stop(std::uint16_t number, const char* location)
{
    end_program(static_cast<std::uint8_t>(number & 0xFF), number, location);
}

void check_io(const char* location)
{
    pc_check_os_break();
    if (pending_error != 0) error_stop(pending_error, location);
}

void set_closing_hook(void (*hook)())
{
    closing_hook = hook;
}

void reset_stops()
{
    pending_error = 0;
    stop = Stop{};
    closing_hook = nullptr;
}
