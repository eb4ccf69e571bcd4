#pragma once

// What every test harness needs to start a program under test as a child and to tell how it ended.

#include <string>
#include <vector>

// How a process ended.
struct ProcessEnd {
    bool exited = false;  // exit() with status
    int status = -1;
    int signal = 0;  // the signal that killed it, when it did not exit
    friend bool operator==(const ProcessEnd&, const ProcessEnd&) = default;
};

// A wait status as a ProcessEnd (a status that is neither an exit nor a kill gives the default).
ProcessEnd process_end_of(int wait_status);

// The sanitizers' and coverage settings of the test run, passed on to the child's environment so
// that a program under test reports as the test binary does.
void add_sanitizer_settings(std::vector<std::string>& environment);

// argv/envp for exec: pointers into the texts, ended by a null pointer. Made before fork.
std::vector<char*> pointers_to(std::vector<std::string>& texts);

// In the child, before exec: default signal handling and an empty mask, as a shell gives.
// Async-signal-safe.
void reset_signals_in_child();
