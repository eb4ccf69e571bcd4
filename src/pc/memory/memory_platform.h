#pragma once

// The in-memory PC for tests: keys come from a script, time is a virtual frame clock, the
// display is the shared emulated state (read it directly through pc.h), standard output is kept
// in a buffer and the end of the process is an exception the test catches.

#include <cstddef>
#include <cstdint>

#include "pc/pc.h"

// Thrown by pc_exit: the program ended with this status.
struct MemoryProgramEnded {
    std::uint8_t status;
};

// Thrown when the program waits for a key and the script has none left.
struct MemoryOutOfKeys {};

// A fresh machine whose display at start is text mode mode_number with rows rows.
void memory_platform_reset(std::uint8_t mode_number = 3, std::uint8_t rows = 25);

// The key script, taken in order as the program waits for keys.
void memory_type_entry(std::uint16_t entry);        // a raw keyboard-buffer entry
void memory_type_key(std::uint8_t character);       // a key with a character code
void memory_type_extended(std::uint8_t scan_code);  // a key without one: 0, then scan code
void memory_type_text(const char* text);            // one key per byte
void memory_type_break();                           // the break key at this point
void memory_type_os_break();                        // SIGTERM at this point
std::size_t memory_keys_left();

// Called at every frame (after the clock moved, before pc_wait_frame returns), for tests that
// watch the display change frame by frame.
using MemoryFrameHook = void (*)();
void memory_set_frame_hook(MemoryFrameHook hook);

// The virtual clock, in nanoseconds since the reset, and the frames waited for.
extern std::uint64_t memory_clock_ns;
extern unsigned memory_frames_waited;
extern unsigned memory_beeps;
extern unsigned memory_shutdowns;
extern unsigned memory_key_waits;

// What the program wrote on standard output.
extern char memory_standard_output[1024];
extern std::size_t memory_standard_output_length;
