#include "pc/terminal/probe/colour_depth.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Sets (or with nullptr, removes) an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ColourDepth, ChosenFromColortermThenTerminfo)
{
    struct Case {
        const char* colorterm;
        bool direct_colour;
        int colours;
        ColourDepth depth;
    };
    const Case cases[] = {
        {"truecolor", false, 8, ColourDepth::truecolour},
        {"24bit", false, -1, ColourDepth::truecolour},
        {"TrueColor", false, 8, ColourDepth::truecolour},
        {nullptr, true, 8, ColourDepth::truecolour},      // terminfo RGB or Tc
        {"", false, 0x1000000, ColourDepth::indexed256},  // many colours but no RGB flag
        {nullptr, false, 256, ColourDepth::indexed256},
        {"256color", false, 256, ColourDepth::indexed256},  // not a 24-bit claim
        {"truecolour", false, 255, ColourDepth::ansi16},    // a misspelling claims nothing
        {nullptr, false, 88, ColourDepth::ansi16},
        {nullptr, false, 8, ColourDepth::ansi16},
        {nullptr, false, -1, ColourDepth::ansi16},  // no terminfo entry
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_colour_depth(c.colorterm, c.direct_colour, c.colours), c.depth)
            << (c.colorterm ? c.colorterm : "(unset)") << " " << c.direct_colour << " " << c.colours;
    }
}

TEST(GlyphEncoding, ChosenFromTheCodeset)
{
    struct Case {
        const char* codeset;
        GlyphEncoding encoding;
    };
    const Case cases[] = {
        {"UTF-8", GlyphEncoding::utf8},       {"utf8", GlyphEncoding::utf8},
        {"Utf_8", GlyphEncoding::utf8},       {"ANSI_X3.4-1968", GlyphEncoding::cp437},
        {"ISO-8859-1", GlyphEncoding::cp437}, {"IBM437", GlyphEncoding::cp437},
        {"UTF-16", GlyphEncoding::cp437},     {"UTF", GlyphEncoding::cp437},
        {"", GlyphEncoding::cp437},           {nullptr, GlyphEncoding::cp437},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_glyph_encoding(c.codeset), c.encoding) << (c.codeset ? c.codeset : "null");
    }
}

TEST(GlyphEncoding, ChosenFromALocaleName)
{
    struct Case {
        const char* name;
        GlyphEncoding encoding;
    };
    const Case cases[] = {
        {"en_US.UTF-8", GlyphEncoding::utf8}, {"de_DE.utf8@euro", GlyphEncoding::utf8},
        {"C.UTF-8", GlyphEncoding::utf8},     {"en_US.ISO-8859-1", GlyphEncoding::cp437},
        {"en_US", GlyphEncoding::cp437},      {"C", GlyphEncoding::cp437},
        {"POSIX", GlyphEncoding::cp437},      {"xx.@utf8", GlyphEncoding::cp437},
        {"UTF-8", GlyphEncoding::utf8},       {"utf8", GlyphEncoding::utf8},
        {"ISO-8859-1", GlyphEncoding::cp437}, {nullptr, GlyphEncoding::cp437},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyph_encoding_of_locale_name(c.name), c.encoding) << (c.name ? c.name : "null");
    }
}

TEST(ColourDepth, DetectedFromTheEnvironmentAndTerminfoQuietly)
{
    struct Case {
        const char* term;
        const char* colorterm;
        ColourDepth depth;
    };
    const Case cases[] = {
        {"xterm-256color", nullptr, ColourDepth::indexed256},
        {"xterm", nullptr, ColourDepth::ansi16},
        {"dumb", nullptr, ColourDepth::ansi16},
        {"dumb", "truecolor", ColourDepth::truecolour},
        {"no-such-terminal-anywhere", nullptr, ColourDepth::ansi16},
        {nullptr, nullptr, ColourDepth::ansi16},
        {nullptr, "24bit", ColourDepth::truecolour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "TERM unset");
        const ScopedEnvironment term("TERM", c.term);
        const ScopedEnvironment colorterm("COLORTERM", c.colorterm);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const ColourDepth depth = detect_colour_depth();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(depth, c.depth);
    }
}

TEST(ColourDepth, DetectedFromTheRgbAndTcFlagsOfTerminfo)
{
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("zyke-terminfo-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    const std::filesystem::path source = directory / "entries.ti";
    std::ofstream(source) << "zyke-rgb|direct colour by RGB,\n\tcolors#0x1000000, RGB,\n"
                             "zyke-tc|direct colour by Tc,\n\tcolors#256, Tc,\n"
                             "zyke-plain|256 colours only,\n\tcolors#256,\n";
    const std::string compile =
        "tic -x -o '" + directory.string() + "' '" + source.string() + "' 2>/dev/null";
    if (std::system(compile.c_str()) != 0) {
        std::filesystem::remove_all(directory);
        GTEST_SKIP() << "tic is not available to build the terminfo entries";
    }
    const ScopedEnvironment terminfo("TERMINFO", directory.c_str());
    const ScopedEnvironment colorterm("COLORTERM", nullptr);
    {
        const ScopedEnvironment term("TERM", "zyke-rgb");
        EXPECT_EQ(detect_colour_depth(), ColourDepth::truecolour);
    }
    {
        const ScopedEnvironment term("TERM", "zyke-tc");
        EXPECT_EQ(detect_colour_depth(), ColourDepth::truecolour);
    }
    {
        const ScopedEnvironment term("TERM", "zyke-plain");
        EXPECT_EQ(detect_colour_depth(), ColourDepth::indexed256);
    }
    std::filesystem::remove_all(directory);
}

TEST(GlyphEncoding, DetectedFromTheLocaleWhichIsLeftAsFound)
{
    struct Case {
        const char* lc_all;
        GlyphEncoding encoding;
    };
    const Case cases[] = {
        {"C.UTF-8", GlyphEncoding::utf8},
        {"C", GlyphEncoding::cp437},
        {"xx_NOWHERE.UTF-8", GlyphEncoding::utf8},  // named but not installed
        {"xx_NOWHERE.ISO-8859-1", GlyphEncoding::cp437},
        {"UTF-8", GlyphEncoding::utf8},  // what a Mac's SSH client sends as LC_CTYPE
    };
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    for (const Case& c : cases) {
        const ScopedEnvironment lc_all("LC_ALL", c.lc_all);
        EXPECT_EQ(detect_glyph_encoding(), c.encoding) << c.lc_all;
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
    }
}

}  // namespace
