#include "stops/stops.h"

#include "pc/pc.h"

std::uint16_t pending_error;

namespace {

std::uint8_t exit_status;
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
    exit_status = status;
    // The hook may itself stop the program (a pending break), and then ends the run with 255.
    if (closing_hook != nullptr) closing_hook();
    pc_shutdown();
    if (location != nullptr) write_error_message(error_number, location);
    pc_exit(exit_status);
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
    exit_status = 0;
    closing_hook = nullptr;
}
