#include "pc/keys.h"

#include "pc/ascii.h"

namespace {

constexpr const char* column_prefixes[4] = {"", "Shift+", "Ctrl+", "Alt+"};

std::size_t write_name(char* out, const char* prefix, const char* name)
{
    std::size_t length = 0;
    while (*prefix != '\0' && length < pc_key_name_max) out[length++] = *prefix++;
    while (*name != '\0' && length < pc_key_name_max) out[length++] = *name++;
    out[length] = '\0';
    return length;
}

// The entry of the key that types cap, without modifiers.
std::uint16_t cap_entry(char cap)
{
    const auto byte = static_cast<std::uint8_t>(cap);
    return static_cast<std::uint16_t>(pc_scan(pc_ascii_scan_codes[byte]) | byte);
}

}  // namespace

std::size_t pc_key_name(std::uint8_t scan_code, char* out)
{
    const std::uint16_t entry = pc_scan(scan_code);
    for (const PcKeyRow& key : pc_keys) {
        for (std::size_t column = 0; column < 4; ++column) {
            if (key.entries[column] == entry) return write_name(out, column_prefixes[column], key.name);
        }
    }
    for (const char* cap = pc_character_key_caps; *cap != '\0'; ++cap) {
        char name[2] = {ascii_upper(*cap), '\0'};
        if (pc_alt_entry(cap_entry(*cap)) == entry) return write_name(out, "Alt+", name);
        // Control byte 0 is the one control code a key gives as no character: Ctrl with the key
        // that types "@" shifted.
        if (entry == pc_scan(pc_ascii_scan_codes[0]) && (cap_entry(*cap) >> 8) == scan_code) {
            return write_name(out, "Ctrl+", name);
        }
    }
    out[0] = '\0';
    return 0;
}
