// The character set follows the terminal: asked at start, a UTF-8 terminal gets UTF-8 whatever
// the locale says, an 8-bit terminal that switches to UTF-8 when asked gets UTF-8 and its own set
// back at the end, another 8-bit terminal gets the raw code page 437 bytes and types them, and a
// terminal that does not answer gets what the locale says. The answer never counts as a key.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/app_screen.h"
#include "support/terminal_kinds.h"

namespace {

struct CharsetCase {
    const char* name;
    const char* lang;      // "" leaves LANG out
    const char* lc_ctype;  // "" leaves LC_CTYPE out
    bool terminal_utf8;    // the terminal decodes UTF-8 (else it is an 8-bit terminal)
    bool answers;
    bool utf8_expected;
    bool follows_switch = false;  // an 8-bit terminal that decodes UTF-8 after ESC % G
    friend void PrintTo(const CharsetCase& c, std::ostream* out)
    {
        *out << c.name;
    }
};

class Charset : public testing::TestWithParam<CharsetCase> {};

// The intro in the terminal's own set, and "René" typed as the terminal types it: é is stored as
// CP437 0x82, and zykeread shows é.
TEST_P(Charset, FollowsTheTerminal)
{
    const CharsetCase& c = GetParam();
    PtyOptions options;
    options.lang = c.lang;
    options.lc_ctype = c.lc_ctype;
    options.screen_utf8 = c.terminal_utf8;
    options.screen_follows_charset_switch = c.follows_switch;
    // The one that follows the switch answers as xterm, in its Latin-1 mode: the switch goes only to
    // a VT102 or a VT220 and later by their device attributes.
    static constexpr TerminalKind latin1_xterm = {
        .name = "xterm in its Latin-1 mode",
        .answers_cursor_shape = true,
        .device_attributes = terminal_kinds::xterm.device_attributes,
        .has_colours = false};
    if (c.follows_switch) options.terminal = latin1_xterm;
    options.replies = c.answers ? PtyOptions::Replies::at_once : PtyOptions::Replies::never;
    PtySession app(options);
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) {
            return text_at(s, 21, 19, 39) == "ZyKE Productions Membership Application" && cursor_at(s, 1, 1);
        },
        "the intro's title", 5s));
    app.settle(200ms);
    const std::string& output = app.terminal_output();
    if (c.utf8_expected) {
        EXPECT_TRUE(intro_shown(app.screen())) << screen_text(app.screen());
        EXPECT_EQ(text_at(app.screen(), 1, 6, 2), "▌▌");
        EXPECT_EQ(output.find('\xdd'), std::string::npos) << "a raw CP437 half block was sent";
    } else {
        EXPECT_NE(output.find('\xdd'), std::string::npos) << "no raw CP437 half block";
        EXPECT_EQ(output.find("\xe2\x96\x8c"), std::string::npos) << "UTF-8 was sent";
    }
    // Still the intro: no answer was taken for the key it waits for.
    EXPECT_EQ(text_at(app.screen(), 21, 19, 4), "ZyKE") << screen_text(app.screen());

    app.send("x");
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) { return text_at(s, 29, 4, 6) == "Handle" && cursor_at(s, 40, 4); },
        "the form's handle"));
    const std::string e_acute = c.utf8_expected ? "\xc3\xa9" : "\x82";
    app.send("Ren" + e_acute + "\r\r\r\r\r\r\rN\r\r\r");
    ASSERT_TRUE(app.wait_until(
        [](const VtermScreen& s) {
            return text_at(s, 29, 5, 22) == "That Was The Hard Part" && cursor_at(s, 1, 1);
        },
        "the upload screen"));
    app.send("\r");
    EXPECT_EQ(app.wait_exit(), exited_with(0));
    EXPECT_EQ(app.screen().decodes_utf8(), c.terminal_utf8) << "the terminal's own set is given back";
    const std::string record = app.read_file("zyke_app.Ren");
    ASSERT_EQ(record.size(), 438u);
    EXPECT_EQ(record.substr(0, 6), "\x05Ren\x82\r");

    PtyOptions reader;
    reader.program = ZYKEREAD_PROGRAM;
    reader.arguments = {"zyke_app.Ren"};
    reader.working_directory = app.directory();
    PtySession read(reader);
    EXPECT_EQ(read.wait_exit(), exited_with(0)) << read.standard_error();
    EXPECT_NE(read.standard_output().find("René"), std::string::npos) << read.standard_output();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Charset,
    testing::Values(CharsetCase{"Utf8TerminalLangUnset", "", "", true, true, true},
                    CharsetCase{"Utf8TerminalLcCtypeUtf8Alone", "", "UTF-8", true, true, true},
                    CharsetCase{"Utf8TerminalLangC", "C", "", true, true, true},
                    CharsetCase{"EightBitTerminalLangC", "C", "", false, true, false},
                    CharsetCase{"EightBitTerminalUtf8Locale", "C.UTF-8", "", false, true, false},
                    CharsetCase{"EightBitTerminalThatSwitches", "", "", false, true, true, true},
                    CharsetCase{"SilentTerminalLangC", "C", "", false, false, false},
                    CharsetCase{"SilentTerminalUtf8Locale", "C.UTF-8", "", true, false, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
