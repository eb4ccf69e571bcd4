#pragma once

// A POSIX file error as the DOS error number that the same fault gave.

#include <cstdint>

#include "pc/pc.h"

// The number for errno posix_error after operation; 162 (general failure) for an error DOS had no
// number for.
std::uint16_t dos_error_number(int posix_error, PcFileOperation operation);
