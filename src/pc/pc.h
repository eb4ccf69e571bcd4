#pragma once

// The stand-in PC: the narrow set of machine services that the system's code runs on.
//
// The emulated display (cell memory, mode, hardware cursor, DAC) and the keyboard buffer are
// plain state shared by every platform (src/pc/display.cpp, src/pc/keyboard.cpp). What differs
// between the real terminal (src/pc/terminal) and the in-memory test platform (src/pc/memory) is
// behind the functions marked "platform": how keys arrive, how time passes, how the display is
// shown, and how files and the process behave. Each platform is a set of libraries chosen at link
// time; there is no run-time dispatch.

#include <csignal>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Display: the colour text page, its mode, the hardware cursor and the DAC.

inline constexpr std::size_t pc_cell_memory_bytes = 32768;  // 16,384 cells of 2 bytes

// The visible page. Rows are pc_display.columns cells long, 2 bytes a cell (character, attribute).
extern std::uint8_t pc_cell_memory[pc_cell_memory_bytes];

struct PcDisplay {
    std::uint8_t mode_number;    // the BIOS mode number in force
    std::uint8_t columns;        // 40 or 80
    std::uint8_t rows;           // 25, or 50 after the 8x8 font; at start, whatever the terminal had
    std::uint8_t cursor_column;  // hardware cursor, 1-based
    std::uint8_t cursor_row;     // hardware cursor, 1-based
    std::uint32_t mode_changes;  // counts mode sets, so a presenter knows the whole screen changed
};
extern PcDisplay pc_display;

// The 256 DAC entries, 6-bit red, green, blue.
extern std::uint8_t pc_dac[256][3];

// The VGA's default attribute palette: text colour 0-15 -> DAC index.
extern const std::uint8_t pc_attribute_palette[16];

// The display as found when the program starts: a text mode of the given number with that many
// rows, cells blank in attribute 0x07, cursor at column 1, row 1, the standard DAC loaded.
void pc_reset_display(std::uint8_t mode_number, std::uint8_t rows);

// BIOS mode set: clears the page (blank, attribute 0x07), homes the cursor, loads the standard
// DAC of a text mode, 25 rows. Modes 0 and 1 have 40 columns; every other mode 80.
void pc_set_video_mode(std::uint8_t mode_number);

// Loads the 8-pixel font: 50 rows on the emulated VGA. The page keeps its cells.
void pc_load_8x8_font();

void pc_set_cursor(std::uint8_t column, std::uint8_t row);

// ---------------------------------------------------------------------------------------------
// Keyboard: the BIOS buffer of 16-bit entries (low byte character code, high byte scan code).

inline constexpr std::uint16_t pc_break_key_entry = 0x0000;

// Appends an entry; a full buffer drops it, as the PC's does.
void pc_key_buffer_push(std::uint16_t entry);
// Takes the oldest entry; false when the buffer is empty.
bool pc_key_buffer_pop(std::uint16_t& entry);
void pc_key_buffer_clear();
// Whether another entry fits, and whether one (or the break key's) is waiting.
bool pc_key_buffer_room();
bool pc_key_buffer_has_entry();
// Empties the buffer and drops every flag and the handler: a fresh machine, for tests.
void pc_reset_keyboard();

// The break key. pc_signal_break is async-signal-safe: it only sets flags. The break key's
// buffer entry follows on the main thread, at the next look at the buffer.
void pc_signal_break();
bool pc_break_pending();
void pc_clear_break();

// Platform: waits until the keyboard buffer holds an entry (or a break came), bringing the
// display up to date first. Also the point where the operating system's break is acted on.
void pc_wait_for_key();

// ---------------------------------------------------------------------------------------------
// Frame clock.

inline constexpr unsigned pc_frames_per_second = 70;

// Platform: sleeps until the next frame start strictly after the call and brings the display up
// to date there.
void pc_wait_frame();

// Platform: the beep, at once.
void pc_beep();

// ---------------------------------------------------------------------------------------------
// The operating system's break (SIGTERM, SIGHUP, a terminal that went away).

// Async-signal-safe: only sets a flag.
void pc_signal_os_break();
// The system's handler, run on the main thread at the next wait or error check after an
// operating-system break. It does not return.
using PcOsBreakHandler = void (*)();
void pc_set_os_break_handler(PcOsBreakHandler handler);
// Runs the handler if an operating-system break has come.
void pc_check_os_break();

// ---------------------------------------------------------------------------------------------
// Process.

// Platform: the command line, before anything else. The terminal platform takes none, or
// "--door32 FILE" (a bulletin board's door); the process ends with status 1 on anything else.
void pc_read_command_line(int argc, char** argv);
// Platform: takes the console and terminal over (raw mode, handlers) and finds the display as it
// is. Without a terminal to run on it ends the process with status 1 before changing anything.
void pc_start();
// Platform: brings the display up to date one last time and gives the terminal and the signal
// handlers back as they were found. What is on the screen stays.
void pc_shutdown();
// Platform: standard output, in one write.
void pc_write_standard_output(const char* text, std::size_t length);
// Platform: ends the process.
[[noreturn]] void pc_exit(std::uint8_t status);

// ---------------------------------------------------------------------------------------------
// Files. Each returns 0 on success or the DOS error number of the failure.

// Creates or truncates an ordinary file in the current directory for writing. Whatever else
// stands at the name (a fifo, a device, a directory, a file with another name too) is refused
// as access denied, without waiting and without a byte written through it.
std::uint16_t pc_file_create(const char* name, int& handle);
// One write; stored receives how many bytes the file system took.
std::uint16_t pc_file_write(int handle, const std::uint8_t* bytes, std::size_t count, std::size_t& stored);
// Flushes the file's data to the device.
std::uint16_t pc_file_sync(int handle);
std::uint16_t pc_file_close(int handle);
// Cuts the open file back to no bytes, so a write that failed leaves no part of the record.
std::uint16_t pc_file_empty(int handle);

// The file operations above, for the platforms that map or record them.
enum class PcFileOperation : std::uint8_t { create, write, sync, close, empty };
inline constexpr std::size_t pc_file_operation_count = 5;
static_assert(static_cast<std::size_t>(PcFileOperation::empty) + 1 == pc_file_operation_count);

// The DOS error numbers that the system and its platforms give by name.
inline constexpr std::uint16_t dos_path_not_found = 3;
inline constexpr std::uint16_t dos_too_many_open_files = 4;
inline constexpr std::uint16_t dos_access_denied = 5;
inline constexpr std::uint16_t dos_invalid_handle = 6;
inline constexpr std::uint16_t dos_disk_full = 101;  // also a write that stored fewer bytes than asked
inline constexpr std::uint16_t dos_write_protected = 150;
inline constexpr std::uint16_t dos_drive_not_ready = 152;
inline constexpr std::uint16_t dos_write_fault = 160;
inline constexpr std::uint16_t dos_general_failure = 162;
