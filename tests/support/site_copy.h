#pragma once

// The files a sysop copies from deploy/, as a test runs them: tools/site_copy writes the same file
// with the board's own paths swapped for the test's.

#include <string>
#include <utility>
#include <vector>

// The path of a file in deploy/ of the source tree.
std::string deploy_file(const std::string& name);

// Copies deploy/<name> to `destination` with each first text replaced by the second; false (and a
// test failure naming what went wrong) when a text is not in the file or the copy fails.
bool site_copy(const std::string& name, const std::string& destination,
               const std::vector<std::pair<std::string, std::string>>& replacements);
