#pragma once

#include <cstdint>
#include <string>

// The name of the key that the PC reports as 0 followed by scan_code ("Left", "Shift+F6",
// "Alt+Q"); "scan N" for a code that no key of the terminal keyboard gives.
std::string key_name(std::uint8_t scan_code);
