#pragma once

#include <ostream>

// zykeread's whole run on the given streams, for main and for the tests: reads the options and
// files of argv, writes the report to out and one line per bad file to err, and returns the exit
// status (0 every file read, 1 some file bad, 2 wrong usage).
int run_zykeread(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
