// Where an update may be cut: never inside an escape sequence or a character.

#include "pc/terminal/draw/sequence_boundary.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct BoundaryCase {
    const char* what;
    std::string_view bytes;
    std::size_t from;
    std::size_t boundary;
    bool utf8 = true;
};

TEST(SequenceBoundaryTest, TheFirstPlaceWhereNothingIsOpen)
{
    const BoundaryCase cases[] = {
        {"text: any place", "abc", 1, 1},
        {"the start", "\x1b[1;1H", 0, 0},
        {"inside a CSI: after its final byte", "\x1b[12;40Hx", 3, 8},
        {"right after ESC", "\x1b[mx", 1, 3},
        {"a CSI just ended", "\x1b[mx", 3, 3},
        {"a private CSI", "\x1b[?2026hx", 4, 8},
        {"SGR with 24-bit colour", "\x1b[38;2;255;255;85mA", 9, 18},
        {"inside a UTF-8 character", "a\xe2\x96\x88z", 2, 4},
        {"after a UTF-8 character", "a\xe2\x96\x88z", 4, 4},
        {"code page 437: every byte a character", "a\xdb\xdbz", 2, 2, false},
        {"code page 437 inside a CSI", "\x1b[31m\xdb", 2, 5, false},
        {"an ESC two-byte sequence",
         "\x1b"
         "7x",
         1, 2},
        {"an OSC string up to BEL", "\x1b]0;title\ax", 4, 10},
        {"an OSC string up to ST", "\x1b]0;t\x1b\\x", 5, 7},
        {"the bytes end inside a sequence", "ab\x1b[3", 3, 5},
        {"from past the end", "ab", 5, 2},
        {"two sequences back to back", "\x1b[m\x1b[2J", 4, 7},
    };
    for (const BoundaryCase& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(sequence_boundary(row.bytes.data(), row.bytes.size(), row.from, row.utf8), row.boundary);
    }
}

}  // namespace
