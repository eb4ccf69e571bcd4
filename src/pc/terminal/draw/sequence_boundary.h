#pragma once

// Where an update may be cut short. An update that cannot be sent whole (the link stalled and
// the program is leaving, or was suspended) must never stop inside an escape sequence or a
// character: the terminal would take what comes next (the restore) as the rest of it.

#include <cstddef>

// The first offset at or after `from` in bytes[0, length) at which no escape sequence and no
// character is open, reading the bytes from the start. UTF-8 characters count as one when utf8
// is true; otherwise every byte is a character of its own (code page 437). Returns length when
// the bytes end inside a sequence.
std::size_t sequence_boundary(const char* bytes, std::size_t length, std::size_t from, bool utf8);
