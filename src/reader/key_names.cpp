#include "reader/key_names.h"

#include "pc/keys.h"

std::string key_name(std::uint8_t scan_code)
{
    char name[pc_key_name_max + 1];
    const std::size_t length = pc_key_name(scan_code, name);
    return length != 0 ? std::string(name, length) : "scan " + std::to_string(scan_code);
}
