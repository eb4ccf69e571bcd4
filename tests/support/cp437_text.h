#pragma once

// Bytes that a bulletin-board terminal (SyncTERM and its kin) receives, as the text it draws:
// code page 437's upper half as its Unicode pictures, in UTF-8, for a UTF-8 VtermScreen. Bytes
// below 0x80 stay as they are, so controls and escape sequences still act.

#include <string>
#include <string_view>

std::string cp437_as_utf8(std::string_view bytes);
