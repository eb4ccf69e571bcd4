#include "pc/memory/memory_platform.h"

#include <cstring>

namespace {

enum class ScriptEvent : std::uint8_t { key, break_key, os_break };

struct ScriptItem {
    ScriptEvent event;
    std::uint16_t entry;
};

constexpr std::size_t script_capacity = 4096;
ScriptItem script[script_capacity];
std::size_t script_length;
std::size_t script_next;
MemoryFrameHook frame_hook;

constexpr std::uint64_t frame_ns = 1'000'000'000 / pc_frames_per_second;

void add(ScriptEvent event, std::uint16_t entry)
{
    if (script_length < script_capacity) script[script_length++] = ScriptItem{event, entry};
}

}  // namespace

std::uint64_t memory_clock_ns;
unsigned memory_frames_waited;
unsigned memory_beeps;
unsigned memory_shutdowns;
unsigned memory_key_waits;
char memory_standard_output[1024];
std::size_t memory_standard_output_length;

void memory_platform_reset(std::uint8_t mode_number, std::uint8_t rows)
{
    pc_reset_keyboard();
    pc_reset_display(mode_number, rows);
    script_length = 0;
    script_next = 0;
    frame_hook = nullptr;
    memory_clock_ns = 0;
    memory_frames_waited = 0;
    memory_beeps = 0;
    memory_shutdowns = 0;
    memory_key_waits = 0;
    memory_standard_output_length = 0;
}

void memory_type_entry(std::uint16_t entry)
{
    add(ScriptEvent::key, entry);
}

void memory_type_key(std::uint8_t character)
{
    add(ScriptEvent::key, character);
}

void memory_type_extended(std::uint8_t scan_code)
{
    add(ScriptEvent::key, static_cast<std::uint16_t>(scan_code << 8));
}

void memory_type_text(const char* text)
{
    for (; *text != '\0'; ++text) memory_type_key(static_cast<std::uint8_t>(*text));
}

void memory_type_break()
{
    add(ScriptEvent::break_key, 0);
}

void memory_type_os_break()
{
    add(ScriptEvent::os_break, 0);
}

std::size_t memory_keys_left()
{
    return script_length - script_next;
}

void memory_set_frame_hook(MemoryFrameHook hook)
{
    frame_hook = hook;
}

// Keys arrive one script item per wait, as if typed while the program waited.
void pc_wait_for_key()
{
    ++memory_key_waits;
    pc_check_os_break();
    if (script_next == script_length) throw MemoryOutOfKeys{};
    const ScriptItem item = script[script_next++];
    switch (item.event) {
        case ScriptEvent::key:
            pc_key_buffer_push(item.entry);
            break;
        case ScriptEvent::break_key:
            pc_signal_break();
            break;
        case ScriptEvent::os_break:
            pc_signal_os_break();
            pc_check_os_break();
            break;
    }
}

void pc_wait_frame()
{
    memory_clock_ns = (memory_clock_ns / frame_ns + 1) * frame_ns;
    ++memory_frames_waited;
    if (frame_hook != nullptr) frame_hook();
    pc_check_os_break();
}

void pc_beep()
{
    ++memory_beeps;
}

void pc_read_command_line(int, char**) {}

void pc_start() {}

void pc_shutdown()
{
    ++memory_shutdowns;
}

void pc_write_standard_output(const char* text, std::size_t length)
{
    const std::size_t room = sizeof memory_standard_output - memory_standard_output_length;
    const std::size_t taken = length < room ? length : room;
    std::memcpy(memory_standard_output + memory_standard_output_length, text, taken);
    memory_standard_output_length += taken;
}

void pc_exit(std::uint8_t status)
{
    throw MemoryProgramEnded{status};
}
