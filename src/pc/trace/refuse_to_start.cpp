/*
 * Formats the caller's reason into one fixed buffer and the prefixed line into a second, so
 * neither step allocates memory, and the finished line leaves in a single write.
 */
#include "pc/trace/refuse_to_start.h"

#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

void refuse_to_start(const char* format, ...)
{
    char text[refuse_line_max_bytes];
    std::va_list arguments;
    va_start(arguments, format);
    const int text_length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (text_length < 0) text[0] = '\0';
    char line[refuse_line_max_bytes];
    const int length = std::snprintf(line, sizeof line, "zykeapp: %s\n", text);
    if (length > 0) {
        // snprintf returns the length the full line would have had, so the size is held to what
        // fits.
        const std::size_t size = static_cast<std::size_t>(length) < sizeof line
                                     ? static_cast<std::size_t>(length)
                                     : sizeof line - 1;
        const ssize_t ignored = write(STDERR_FILENO, line, size);
        (void)ignored;
    }
    std::exit(1);
}
