#include "support/vterm_screen.h"

#include <gtest/gtest.h>

namespace {

// The pty hands the terminal whatever read() returned, so a character may come in two pieces.
TEST(VtermScreen, CharacterSplitAcrossTwoPiecesIsDrawnWhole)
{
    VtermScreen screen(2, 10);
    screen.feed("ab\xC2");
    screen.feed(
        "\xB7"
        "c\xE2\x96");
    screen.feed("\x88");
    EXPECT_EQ(screen.cell(0, 2).text, "·");
    EXPECT_EQ(screen.cell(0, 3).text, "c");
    EXPECT_EQ(screen.cell(0, 4).text, "█");
}

}  // namespace
