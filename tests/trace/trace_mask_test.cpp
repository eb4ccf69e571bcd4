// What the operator's trace keeps of the line's bytes: sequences and controls in the clear, text
// (typed, or drawn, which echoes what was typed) as '*', whichever way the bytes are split.

#include "pc/trace/trace_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

std::string masked(std::string_view bytes, bool input, std::size_t piece = 0)
{
    TraceMask mask;
    trace_mask_reset(mask, input);
    std::string out(bytes.size(), '\0');
    if (piece == 0) piece = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t length = bytes.size() - at < piece ? bytes.size() - at : piece;
        trace_mask_bytes(mask, reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, length,
                         reinterpret_cast<std::uint8_t*>(out.data()) + at);
    }
    return out;
}

TEST(TraceMask, TextIsMaskedAndSequencesAreKept)
{
    struct Case {
        const char* what;
        bool input;
        std::string_view bytes;
        std::string_view kept;
    };
    const Case cases[] = {
        {"an answer typed, Enter", true, "Raven\r", "*****\r"},
        {"UTF-8 typed", true, "Ren\xc3\xa9\r", "*****\r"},
        {"code page 437 typed", true, "\x82\x08", "*\x08"},
        {"keys without a character", true, "\x1b[A\x1b[1;5P\x1bOS\x1b[4h\x1b[P",
         "\x1b[A\x1b[1;5P\x1bOS\x1b[4h\x1b[P"},
        {"Alt with a letter", true, "\x1bx", "\x1b*"},
        {"answers", true, "\x1b[2;3R\x1b[?62;22c\x1b[0n", "\x1b[2;3R\x1b[?62;22c\x1b[0n"},
        {"a colour answer", true, "\x1b]4;1;rgb:aa/00/00\x1b\\", "\x1b]4;1;rgb:aa/00/00\x1b\\"},
        {"a key cut short by a character", true, "\x1b[1;\xc3\xa9", "\x1b[1;**"},
        {"drawn text between moves and colours", false, "\x1b[5;29H\x1b[38;2;1;2;3mRaven\x1b[K",
         "\x1b[5;29H\x1b[38;2;1;2;3m*****\x1b[K"},
        {"pictures as UTF-8", false, "\xe2\x96\x88\xe2\x96\x8c", "******"},
        {"the charset switch and the cursor's save", false,
         "\x1b%G\x1b"
         "7\x1b(B"
         "x\x1b"
         "8",
         "\x1b%G\x1b"
         "7\x1b(B*\x1b"
         "8"},
        {"a palette question", false,
         "\x1b]4;1;?\x07"
         "ab",
         "\x1b]4;1;?\x07**"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(masked(c.bytes, c.input), c.kept);
        EXPECT_EQ(masked(c.bytes, c.input, 1), c.kept) << "split byte by byte";
    }
}

}  // namespace
