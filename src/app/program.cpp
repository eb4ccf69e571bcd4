#include "app/program.h"

#include "application/form.h"
#include "console/text_console.h"
#include "palette/palette.h"
#include "pc/pc.h"
#include "screens/screens.h"
#include "stops/stops.h"

std::uint16_t start_mode;

namespace {

void show_screen(const ScreenImage& screen)
{
    decode_crunched_screen(screen.bytes, cell_memory(), screen.length);
}

// The operating system's break ends the run as a break stop that has nothing to write.
void stop_on_os_break()
{
    stop_program(255);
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
    set_text_colour(0);
    read_key();
    fade_to_black();

    set_text_mode(0x103);
    show_screen(form_screen);
    run_application_form();
    fade_to_black();

    set_text_mode(3);
    show_screen(upload_screen);
    set_text_colour(0);
    read_key();
    fade_to_black();

    set_text_mode(start_mode);
    restore_palette();
    show_screen(credits_screen);
    goto_xy(1, 2);
    stop_program(0);
}

void reset_program()
{
    start_mode = 0;
    reset_stops();
}
