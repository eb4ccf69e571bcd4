#include "pc/pc.h"

namespace {

// Sixteen entries, as the BIOS's ring; the terminal platform keeps further typed bytes on its own
// side and moves them in as room frees up, so a paste is never lost.
constexpr unsigned key_buffer_capacity = 16;

std::uint16_t key_buffer[key_buffer_capacity];
unsigned key_buffer_head;  // next entry to take
unsigned key_buffer_count;

volatile std::sig_atomic_t break_flag;
volatile std::sig_atomic_t break_entry_due;
volatile std::sig_atomic_t os_break_flag;
PcOsBreakHandler os_break_handler;

}  // namespace

void pc_key_buffer_push(std::uint16_t entry)
{
    if (key_buffer_count == key_buffer_capacity) return;
    key_buffer[(key_buffer_head + key_buffer_count) % key_buffer_capacity] = entry;
    ++key_buffer_count;
}

bool pc_key_buffer_pop(std::uint16_t& entry)
{
    if (break_entry_due) {
        break_entry_due = 0;
        pc_key_buffer_push(pc_break_key_entry);
    }
    if (key_buffer_count == 0) return false;
    entry = key_buffer[key_buffer_head];
    key_buffer_head = (key_buffer_head + 1) % key_buffer_capacity;
    --key_buffer_count;
    return true;
}

bool pc_key_buffer_room()
{
    return key_buffer_count < key_buffer_capacity;
}

bool pc_key_buffer_has_entry()
{
    return key_buffer_count != 0 || break_entry_due;
}

void pc_key_buffer_clear()
{
    key_buffer_head = 0;
    key_buffer_count = 0;
    break_entry_due = 0;
}

void pc_signal_break()
{
    break_flag = 1;
    break_entry_due = 1;
}

bool pc_break_pending()
{
    return break_flag != 0;
}

void pc_clear_break()
{
    break_flag = 0;
}

void pc_signal_os_break()
{
    os_break_flag = 1;
}

void pc_set_os_break_handler(PcOsBreakHandler handler)
{
    os_break_handler = handler;
}

void pc_check_os_break()
{
    if (os_break_flag && os_break_handler != nullptr) {
        os_break_flag = 0;
        os_break_handler();
    }
}

void pc_reset_keyboard()
{
    pc_key_buffer_clear();
    break_flag = 0;
    os_break_flag = 0;
    os_break_handler = nullptr;
}
