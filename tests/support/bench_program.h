#pragma once

// What the whole-run benchmarks share: the program they run and the text they read off the
// screen.

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/vterm_screen.h"

// ZYKEAPP where it is set, else the zykeapp of the build tree the benchmark was built in.
inline std::string bench_zykeapp()
{
    if (const char* program = std::getenv("ZYKEAPP")) return program;
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.substr(0, path.rfind('/')) + "/../src/zykeapp";
}

// The text of length cells from column x of row y (both from 1).
inline std::string bench_cell_text(const VtermScreen& s, int x, int y, int length)
{
    std::string text;
    for (int column = x; column < x + length; ++column) text += s.cell(y - 1, column - 1).text;
    return text;
}
