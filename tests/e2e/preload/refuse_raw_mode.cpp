// Loaded into the program under test (LD_PRELOAD): a terminal whose settings cannot be changed,
// as a terminal that hung up behaves. Every tcsetattr fails with EIO; reading the settings works.

#include <termios.h>

#include <cerrno>

extern "C" int tcsetattr(int, int, const termios*)
{
    errno = EIO;
    return -1;
}
