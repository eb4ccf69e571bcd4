// screen_crunch: turns the readable screen sources into the program's crunched screen streams.
//
//   screen_crunch --national NUMBER --international NUMBER --output FILE.cpp SOURCE...
//       writes each source's stream as a ScreenImage named by its "screen" line, and the two
//       numbers as board_phone_national and board_phone_international.
//   screen_crunch --national NUMBER --international NUMBER --picture FILE.bin SOURCE
//       writes the screen's cells (character, attribute; 80 a row) as a mode set followed by
//       the stream leaves them, for a picture.
//   --lengths prints each stream's length.
//
// The numbers are UTF-8 ("·" is the middle dot).

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "screen_crunch/crunch.h"
#include "screen_crunch/phone_numbers.h"
#include "screen_crunch/screen_source.h"

namespace {

// Once read_arguments returns, exactly one of output and picture is non-empty, and main picks its
// mode by that.
struct Arguments {
    std::string national;
    std::string international;
    std::string output;
    std::string picture;
    bool lengths = false;
    std::vector<std::string> sources;
};

// Status 2 marks a bad command line, apart from the 1 that main returns for a source or file
// error. It never returns, so code after a failed check can rely on what was checked.
[[noreturn]] void usage(const std::string& problem)
{
    std::cerr << "screen_crunch: " << problem << "\n"
              << "usage: screen_crunch --national NUMBER --international NUMBER [--lengths]\n"
              << "                     (--output FILE.cpp SOURCE... | --picture FILE.bin SOURCE)\n";
    std::exit(2);
}

Arguments read_arguments(int count, char** values)
{
    Arguments arguments;
    // Separate flags, so that a number given as an empty string still counts as given.
    bool have_national = false;
    bool have_international = false;
    for (int k = 1; k < count; ++k) {
        const std::string word = values[k];
        // Captures k by reference and advances it, so the loop skips the value. The next word is
        // taken whatever it looks like: "--output --lengths" names a file "--lengths".
        const auto operand = [&]() -> std::string {
            if (k + 1 >= count) usage(word + " needs a value");
            return values[++k];
        };
        if (word == "--national") {
            arguments.national = operand();
            have_national = true;
        } else if (word == "--international") {
            arguments.international = operand();
            have_international = true;
        } else if (word == "--output") {
            arguments.output = operand();
        } else if (word == "--picture") {
            arguments.picture = operand();
        } else if (word == "--lengths") {
            arguments.lengths = true;
        } else if (word.starts_with("--")) {
            usage("unknown option " + word);
        } else {
            arguments.sources.push_back(word);
        }
    }
    if (!have_national || !have_international) usage("give both numbers");
    // The two tests are equal when neither or both are given, so one comparison refuses both
    // mistakes. An empty file name counts as not given.
    if (arguments.output.empty() == arguments.picture.empty()) usage("give either --output or --picture");
    if (arguments.sources.empty()) usage("give the screen sources");
    if (!arguments.picture.empty() && arguments.sources.size() != 1) usage("a picture is of one screen");
    return arguments;
}

std::string read_file(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    if (!file) throw SourceError(name + ": cannot be read");
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit on text, not on file; the result is then
    // simply an empty string.
    text << file.rdbuf();
    return text.str();
}

void write_file(const std::string& name, const std::string& bytes)
{
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file << bytes;
    // Closing flushes the buffer, so the test below also catches a write that fails only at the
    // end, as well as a file that never opened.
    file.close();
    if (!file) throw SourceError(name + ": cannot be written");
}

// A C string literal of code page 437 bytes; octal escapes cannot run into the next character.
std::string c_string(const std::string& bytes)
{
    std::string literal = "\"";
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xFA would be negative and print as a long octal
        // number; as unsigned it gives \372.
        const auto byte = static_cast<unsigned char>(c);
        // A quote or backslash would break the literal, and an escaped question mark can never
        // form a trigraph.
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
            literal.push_back(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            literal += escape;
        }
    }
    return literal + "\"";
}

// Defines only the byte array, named after the image with "_bytes" added; main later emits a
// ScreenImage that refers to it by that name.
std::string stream_definition(const ScreenSource& source, const std::vector<std::uint8_t>& stream)
{
    std::ostringstream text;
    text << "\n// " << source.image_name << ": " << source.file_name << ", " << source.rows << " rows, "
         << stream.size() << " bytes.\n";
    text << "const std::uint8_t " << source.image_name << "_bytes[] = {";
    for (std::size_t k = 0; k < stream.size(); ++k) {
        // Starts a new line every 20 values. The cast matters, since a std::uint8_t would be
        // written as a character instead of a number.
        text << (k % 20 == 0 ? "\n    " : " ") << static_cast<int>(stream[k]) << ",";
    }
    text << "\n};\n";
    return text.str();
}

}  // namespace

// Parses and crunches every source before writing anything, so a SourceError in any of them leaves
// the output file untouched.
int main(int count, char** values)
{
    const Arguments arguments = read_arguments(count, values);
    try {
        const std::string national = utf8_to_cp437(arguments.national, "the national number");
        const std::string international = utf8_to_cp437(arguments.international, "the international number");

        std::vector<ScreenSource> screens;
        std::vector<std::vector<std::uint8_t>> streams;
        for (const std::string& name : arguments.sources) {
            ScreenSource source = parse_screen_source(read_file(name), name);
            // Must come before crunching, because the stream is built from the row cells as they
            // stand at that moment.
            place_phone_numbers(source, national, international);
            std::vector<std::uint8_t> stream = crunch_rows(source.row_cells);
            // 65,535 is the largest length that fits in 16 bits. The check applies in picture mode
            // too, since the stream is made there as well.
            if (stream.size() > 65535) throw SourceError(name + ": the stream is longer than 65,535 bytes");
            // Printed before the moves below, which leave source and stream without dependable
            // contents.
            if (arguments.lengths) std::cout << source.image_name << " " << stream.size() << "\n";
            screens.push_back(std::move(source));
            streams.push_back(std::move(stream));
        }

        if (!arguments.picture.empty()) {
            std::string cells;
            // read_arguments has made sure that there is exactly one source here. Each cell gives
            // two bytes, character then attribute.
            for (const SourceCell& cell : screen_cells(screens[0])) {
                cells.push_back(static_cast<char>(cell.character));
                cells.push_back(static_cast<char>(cell.attribute));
            }
            write_file(arguments.picture, cells);
            return 0;
        }

        std::ostringstream text;
        text << "// Made by tools/screen_crunch from the screen sources when the program is built: edit the\n"
             << "// sources in screens/, not this file.\n\n"
             << "#include \"screens/screens.h\"\n\n"
             << "namespace {\n";
        // All arrays come first, inside the unnamed namespace, so that the images defined after it
        // can name them.
        for (std::size_t k = 0; k < screens.size(); ++k) text << stream_definition(screens[k], streams[k]);
        text << "\n}  // namespace\n\n";
        for (std::size_t k = 0; k < screens.size(); ++k) {
            // For an image "title" of 1,200 bytes this writes: const ScreenImage
            // title{title_bytes, 1200};
            const std::string& name = screens[k].image_name;
            text << "const ScreenImage " << name << "{" << name << "_bytes, " << streams[k].size() << "};\n";
        }
        // The numbers are already in code page 437, so c_string turns bytes outside plain ASCII
        // into octal escapes and the generated source stays ASCII here.
        text << "\nconst char board_phone_national[] = " << c_string(national) << ";\n"
             << "const char board_phone_international[] = " << c_string(international) << ";\n";
        write_file(arguments.output, text.str());
    } catch (const SourceError& error) {
        std::cerr << "screen_crunch: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
