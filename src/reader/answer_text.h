#pragma once

// Turning record bytes and file names into text that is safe to print: whatever a file holds,
// nothing written from it reaches a terminal as a control byte or an escape sequence.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// An answer's characters as the applicant meant them, in UTF-8: each Backspace (0x08) removes
// the character or key before it, the closing Enter (0x0D as the last key) is dropped, a key
// without a character code (0x00 and a scan code) becomes its name in angle brackets ("⟨Left⟩"),
// any other control byte is shown as ^X (0x7F as ^?, a 0x00 cut off from its scan code as ^@),
// and the rest is code page 437.
std::string meant_text(const std::uint8_t* characters, std::size_t length);

// Whether the answer ends with the Enter that closed its field; an answer without one filled its
// slot, and the applicant may have typed more than the slot kept.
bool ends_with_enter(const std::uint8_t* characters, std::size_t length);

// The bytes in double quotes: printable ASCII as itself, a backslash and a double quote after a
// backslash, every other byte as \xNN.
std::string quoted_bytes(const std::uint8_t* bytes, std::size_t length);

// Two lower-case hex digits per byte.
std::string hex_bytes(const std::uint8_t* bytes, std::size_t length);

// A file name for the terminal: valid UTF-8 stays as it is, except that control characters
// (C0, DEL, C1), the line and paragraph separators, bytes that are not UTF-8 and the backslash
// itself are written as \xNN (the backslash as \\).
std::string printable_name(std::string_view name);

// A JSON string literal (quotes included) for UTF-8 text: bytes that are not UTF-8 become U+FFFD,
// and every control character (C0, DEL, C1) and U+2028, U+2029 is written as a \u escape, so the
// output is plain printable UTF-8.
std::string json_string(std::string_view text);
