#include "app/program.h"

#include "application/form.h"
#include "console/text_console.h"
#include "palette/palette.h"
#include "pc/pc.h"
#include "screens/screens.h"

std::uint16_t start_mode;
std::uint16_t pending_error;

namespace {

std::uint8_t exit_status;

void show_screen(const ScreenImage& screen)
{
    decode_crunched_screen(screen.bytes, cell_memory(), screen.length);
}

// The operating system's break ends the run as a break stop that has nothing to write.
void stop_on_os_break()
{
    stop_program(255);
}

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
    close_console();
    pc_shutdown();
    if (location != nullptr) write_error_message(error_number, location);
    pc_exit(exit_status);
}

}  // namespace

void run_program()
{
    // Start-up. Static storage starts zero-filled. A device failure never prompts on this host:
    // it comes back from the file operation as its error number (see the platform's files).
    pc_set_os_break_handler(stop_on_os_break);
    open_console();

    start_mode = current_text_mode();
    save_palette();
    fade_to_black();

    set_text_mode(3);
    show_screen(intro_screen);
    set_text_color(0);
    read_key();
    fade_to_black();

    set_text_mode(0x103);
    show_screen(form_screen);
    run_application_form();
    fade_to_black();

    set_text_mode(3);
    show_screen(upload_screen);
    set_text_color(0);
    read_key();
    fade_to_black();

    set_text_mode(start_mode);
    restore_palette();
    show_screen(credits_screen);
    goto_xy(1, 2);
    stop_program(0);
}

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

void reset_program()
{
    start_mode = 0;
    pending_error = 0;
    exit_status = 0;
}
