/*
 * Covers both ends of a child's life: its environment, argument pointers and signal state before
 * exec, and the decoding of its wait status afterwards. pointers_to allocates, so it runs before
 * fork, while the signal reset runs in the child.
 */
#include "support/child_process.h"

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>

ProcessEnd process_end_of(int wait_status)
{
    ProcessEnd end;
    if (WIFEXITED(wait_status)) {
        end.exited = true;
        end.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        end.signal = WTERMSIG(wait_status);
    }
    return end;
}

void add_sanitizer_settings(std::vector<std::string>& environment)
{
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LLVM_PROFILE_FILE"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
}

std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

void reset_signals_in_child()
{
    // signal() fails for SIGKILL and SIGSTOP, whose handling cannot be changed; the loop just goes
    // on.
    for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}
