// zykeread on records of every kind the form writes, each read in all four output forms: the
// answers as meant, --raw byte for byte, --json parsed back, --csv parsed back.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "reader/key_names.h"
#include "reader_directory.h"
#include "record_fixtures.h"
#include "support/output_checks.h"

using namespace std::string_view_literals;

namespace {

struct Answer {
    Slot slot;
    // Needs the sv literals: a key without a character code starts with a zero byte, and a view
    // made from a plain C string would end there.
    std::string_view bytes;  // the slot's characters
    std::string_view meant;  // as zykeread shows them
    // Both conditions count. "\0\r" has no closing Enter either, because the \r is the key's code,
    // but it fills 2 of 45 bytes and so is not cut.
    bool cut = false;        // a full slot without the closing Enter
};

struct RecordCase {
    const char* title;
    const char* file;
    char is_sysop;
    // The test checks that there are twelve, since a slot left out would simply not be compared.
    std::vector<Answer> answers;  // all twelve text slots; the board ones empty after "N"
    // Its first line is also the expected form of the file name in --raw and --csv, so it holds
    // the escaped name, not the one in file.
    const char* shown;            // zykeread's default output
};

const RecordCase record_cases[] = {
    {"a complete application of a SysOp",
     "zyke_app.Rav",
     'Y',
     {{handle, "Raven\r"sv, "Raven"sv},
      {real_name, "John Smith\r"sv, "John Smith"sv},
      {voice_phone, "01632 960000\r"sv, "01632 960000"sv},
      {town_county, "Sheffield, South Yorks\r"sv, "Sheffield, South Yorks"sv},
      {position, "Coder\r"sv, "Coder"sv},
      {work_per_month, "2 demos\r"sv, "2 demos"sv},
      {groups, "Crest, \"Pulse\"\r"sv, "Crest, \"Pulse\""sv},
      {bbs_name, "The Hive\r"sv, "The Hive"sv},
      {bbs_number, "01632 960111\r"sv, "01632 960111"sv},
      {comment_1, "Hello there\r"sv, "Hello there"sv},
      {comment_2, "second line\r"sv, "second line"sv},
      {comment_3, "third\r"sv, "third"sv}},
     R"(zyke_app.Rav
  Handle:                         Raven
  Real Name:                      John Smith
  Voice Phone Number:             01632 960000
  Town / County:                  Sheffield, South Yorks
  Position Applying For:          Coder
  How Much Work Can You Do/Month: 2 demos
  Groups You Have Been Or Are In: Crest, "Pulse"
  Are You A SysOp ?:              Y
  BBS Name:                       The Hive
  BBS Number:                     01632 960111
  Any Other Comments:             Hello there
                                  second line
                                  third
)"},

    {"an applicant who is no SysOp: the board questions were not asked",
     "zyke_app.Kay",
     'N',
     {{handle, "Kay\r"sv, "Kay"sv},
      {real_name, "Kay Jones\r"sv, "Kay Jones"sv},
      {voice_phone, "\r"sv, ""sv},
      {town_county, "Leeds\r"sv, "Leeds"sv},
      {position, "Musician\r"sv, "Musician"sv},
      {work_per_month, "1 track\r"sv, "1 track"sv},
      {groups, "\r"sv, ""sv},
      {bbs_name, ""sv, ""sv},
      {bbs_number, ""sv, ""sv},
      {comment_1, "\r"sv, ""sv},
      {comment_2, "\r"sv, ""sv},
      {comment_3, "bye\r"sv, "bye"sv}},
     R"(zyke_app.Kay
  Handle:                         Kay
  Real Name:                      Kay Jones
  Voice Phone Number:
  Town / County:                  Leeds
  Position Applying For:          Musician
  How Much Work Can You Do/Month: 1 track
  Groups You Have Been Or Are In:
  Are You A SysOp ?:              N
  Any Other Comments:

                                  bye
)"},

    {"Enter alone in every field",
     "zyke_app.___",
     'Y',
     {{handle, "\r"sv, ""sv},
      {real_name, "\r"sv, ""sv},
      {voice_phone, "\r"sv, ""sv},
      {town_county, "\r"sv, ""sv},
      {position, "\r"sv, ""sv},
      {work_per_month, "\r"sv, ""sv},
      {groups, "\r"sv, ""sv},
      {bbs_name, "\r"sv, ""sv},
      {bbs_number, "\r"sv, ""sv},
      {comment_1, "\r"sv, ""sv},
      {comment_2, "\r"sv, ""sv},
      {comment_3, "\r"sv, ""sv}},
     R"(zyke_app.___
  Handle:
  Real Name:
  Voice Phone Number:
  Town / County:
  Position Applying For:
  How Much Work Can You Do/Month:
  Groups You Have Been Or Are In:
  Are You A SysOp ?:              Y
  BBS Name:
  BBS Number:
  Any Other Comments:
)"},

    {"Backspaces and keys without a character code",
     "zyke_app._\bK",
     'N',
     {{handle, "\bK\r"sv, "K"sv},          // nothing before it to remove
      {real_name, "Jo\bhn\r"sv, "Jhn"sv},  // removes the o
      {voice_phone, "\r"sv, ""sv},
      {town_county, "Ab\0Kc\r"sv, "Ab\u27E8Left\u27E9c"sv},
      {position, "x\0K\b\r"sv, "x"sv},  // removes the whole key
      {work_per_month, "\0Y\0n\r"sv, "\u27E8Shift+F6\u27E9\u27E8Alt+F7\u27E9"sv},
      {groups, "\0\b\r"sv, "\u27E8scan 8\u27E9"sv},  // a scan code, not a Backspace
      {bbs_name, ""sv, ""sv},
      {bbs_number, ""sv, ""sv},
      {comment_1, "ab\b\b\bc\r"sv, "c"sv},  // more Backspaces than keys
      {comment_2, "\0\x86\0w\r"sv, "\u27E8F12\u27E9\u27E8Ctrl+Home\u27E9"sv},
      {comment_3, "\0\r"sv, "\u27E8scan 13\u27E9"sv}},  // the key's code, not an Enter
     "zyke_app._\\x08K\n"
     "  Handle:                         K\n"
     "  Real Name:                      Jhn\n"
     "  Voice Phone Number:\n"
     "  Town / County:                  Ab\u27E8Left\u27E9c\n"
     "  Position Applying For:          x\n"
     "  How Much Work Can You Do/Month: \u27E8Shift+F6\u27E9\u27E8Alt+F7\u27E9\n"
     "  Groups You Have Been Or Are In: \u27E8scan 8\u27E9\n"
     "  Are You A SysOp ?:              N\n"
     "  Any Other Comments:             c\n"
     "                                  \u27E8F12\u27E9\u27E8Ctrl+Home\u27E9\n"
     "                                  \u27E8scan 13\u27E9\n"},

    {"escape sequences and other control bytes typed into answers",
     "zyke_app.\x1b[2",
     'Y',
     {{handle, "\x1b[2J\r"sv, "^[[2J"sv},
      {real_name, "\x1b]0;pwned\a\r"sv, "^[]0;pwned^G"sv},
      {voice_phone, "a\tb\x03\x7f\r"sv, "a^Ib^C^?"sv},
      {town_county, "line\nfeed\r"sv, "line^Jfeed"sv},
      {position, "\r\r"sv, "^M"sv},  // only the last Enter closed the field
      {work_per_month, "\r"sv, ""sv},
      {groups, "\r"sv, ""sv},
      {bbs_name, "\x1b[31mRed\r"sv, "^[[31mRed"sv},
      {bbs_number, "\r"sv, ""sv},
      {comment_1, "\033c\r"sv, "^[c"sv},  // octal escapes where a hex one would take the letter
      {comment_2, "\r"sv, ""sv},
      {comment_3, "\r"sv, ""sv}},
     R"(zyke_app.\x1b[2
  Handle:                         ^[[2J
  Real Name:                      ^[]0;pwned^G
  Voice Phone Number:             a^Ib^C^?
  Town / County:                  line^Jfeed
  Position Applying For:          ^M
  How Much Work Can You Do/Month:
  Groups You Have Been Or Are In:
  Are You A SysOp ?:              Y
  BBS Name:                       ^[[31mRed
  BBS Number:
  Any Other Comments:             ^[c
)"},

    {"code page 437 letters and pictures",
     "zyke_app.Ren",
     'N',
     {{handle, "Ren\x82\r"sv, "René"sv},
      {real_name, "\xb0\xb1\xdb\r"sv, "░▒█"sv},
      {voice_phone, "\r"sv, ""sv},
      {town_county, "Stra\341e\r"sv, "Straße"sv},  // 0xE1 in octal
      {position, "\2345\r"sv, "£5"sv},             // 0x9C in octal
      {work_per_month, "\r"sv, ""sv},
      {groups, "\r"sv, ""sv},
      {bbs_name, ""sv, ""sv},
      {bbs_number, ""sv, ""sv},
      {comment_1, "\r"sv, ""sv},
      {comment_2, "\r"sv, ""sv},
      {comment_3, "\r"sv, ""sv}},
     R"(zyke_app.Ren
  Handle:                         René
  Real Name:                      ░▒█
  Voice Phone Number:
  Town / County:                  Straße
  Position Applying For:          £5
  How Much Work Can You Do/Month:
  Groups You Have Been Or Are In:
  Are You A SysOp ?:              N
  Any Other Comments:
)"},

    {"answers that filled their slots, and ones a byte short of it",
     "zyke_app.ABC",
     'Y',
     {{handle, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678"sv, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678"sv, true},
      {real_name, "John Smith John Smith John Smith Jo"sv, "John Smith John Smith John Smith Jo"sv, true},
      {voice_phone, "0163296012345678901\0"sv, "0163296012345678901^@"sv, true},  // a key cut in two
      {town_county, "\r"sv, ""sv},
      {position, "\r"sv, ""sv},
      {work_per_month, "abcdefghijklmnopqrstuvwx\r"sv, "abcdefghijklmnopqrstuvwx"sv},  // 24 and Enter
      {groups, "ggggggggggggggggggggggggggggggggggggggggggggggggg\b"sv,
       "gggggggggggggggggggggggggggggggggggggggggggggggg"sv, true},
      {bbs_name, "\0H\0H\0H\0H\0H\0H\0H\0H\0H\0H\0H\0H\0H\0H\0H\0H\0H\0"sv,
       "\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9"
       "\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9"
       "\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9^@"sv,
       true},
      {bbs_number, "\r"sv, ""sv},
      {comment_1, "cccccccccccccccccccccccccccccccccccccccccccc\r"sv,
       "cccccccccccccccccccccccccccccccccccccccccccc"sv},
      {comment_2, "ddddddddddddddddddddddddddddddddddddddddddddd"sv,
       "ddddddddddddddddddddddddddddddddddddddddddddd"sv, true},
      {comment_3, "\r"sv, ""sv}},
     "zyke_app.ABC\n"
     "  Handle:                         ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678\n"
     "  Real Name:                      John Smith John Smith John Smith Jo\n"
     "  Voice Phone Number:             0163296012345678901^@\n"
     "  Town / County:\n"
     "  Position Applying For:\n"
     "  How Much Work Can You Do/Month: abcdefghijklmnopqrstuvwx\n"
     "  Groups You Have Been Or Are In: gggggggggggggggggggggggggggggggggggggggggggggggg\n"
     "  Are You A SysOp ?:              Y\n"
     "  BBS Name:                       "
     "\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9"
     "\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9"
     "\u27E8Up\u27E9\u27E8Up\u27E9\u27E8Up\u27E9^@\n"
     "  BBS Number:\n"
     "  Any Other Comments:             cccccccccccccccccccccccccccccccccccccccccccc\n"
     "                                  ddddddddddddddddddddddddddddddddddddddddddddd\n"},
};

std::string record_of(const RecordCase& c)
{
    // The pairs hold views into the string literals of the table, which live as long as the
    // program, so nothing is copied until record_bytes builds the record.
    std::vector<std::pair<Slot, std::string_view>> answers;
    for (const Answer& answer : c.answers) answers.emplace_back(answer.slot, answer.bytes);
    return record_bytes(c.is_sysop, answers);
}

bool asked(const RecordCase& c, const Slot& slot)
{
    // Slots are compared by offset, which is unique to each. Only the two board questions depend
    // on the SysOp answer.
    return c.is_sysop == 'Y' || (slot.offset != bbs_name.offset && slot.offset != bbs_number.offset);
}

// The columns of --csv, in the record's order; the header row is checked literally below.
std::size_t csv_column(const Slot& slot)
{
    // There is no bound on this search: the slot must be one of text_slots, or the loop runs off
    // the end of the array.
    std::size_t index = 0;
    while (text_slots[index].offset != slot.offset) ++index;
    // Column 0 is the file name, and the SysOp answer, which is not in text_slots, takes a column
    // of its own after groups. So groups (index 6) is column 7, is_sysop is 8, bbs_name (index 7)
    // is 1 + 7 + 1 = 9 and comment_3 (index 11) is 13.
    return 1 + index + (slot.offset > is_sysop_offset ? 1 : 0);
}

std::string first_line(std::string_view text)
{
    // Without a newline find returns npos and the whole text is taken.
    return std::string(text.substr(0, text.find('\n')));
}

class ZykeReadRecords : public ReaderDirectory {};

TEST_F(ZykeReadRecords, EveryKindOfAnswerReadsBackInEveryForm)
{
    std::vector<std::string> files;
    for (const RecordCase& c : record_cases) {
        // All files are written before the first run because the list of names is used again for
        // the runs over all of them; the names in the table must therefore differ from one
        // another.
        write_file(c.file, record_of(c));
        files.emplace_back(c.file);
    }
    for (const RecordCase& c : record_cases) {
        SCOPED_TRACE(c.title);
        const std::string record = record_of(c);
        // Guards the fixture itself: a record of another size would be refused, and the failures
        // below would then point at the wrong place.
        ASSERT_EQ(record.size(), 438u);
        ASSERT_EQ(c.answers.size(), 12u);

        const ZykeRun shown = zykeread({c.file});
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.err, "");
        EXPECT_EQ(shown.out, c.shown);

        // --raw: a line per slot, in the record's order, that gives its bytes back exactly.
        const ZykeRun raw = zykeread({"--raw", c.file});
        EXPECT_EQ(raw.status, 0);
        std::istringstream raw_lines(raw.out);
        std::string line;
        std::getline(raw_lines, line);
        // The name line of --raw is escaped the same way as in the default output, so the expected
        // text can serve for both.
        EXPECT_EQ(line, first_line(c.shown));
        for (const Slot& slot : text_slots) {
            // The SysOp answer lies between groups and bbs_name and has no length byte, so it is
            // missing from text_slots. Its line has to be read here, or the remaining slots would
            // each be compared with the line before their own.
            if (slot.offset == bbs_name.offset) {
                std::getline(raw_lines, line);
                EXPECT_EQ(line, std::string("  is_sysop              \"") + c.is_sysop + "\"");
            }
            std::getline(raw_lines, line);
            std::istringstream fields(line);
            std::string name;
            std::string size;
            fields >> name >> size;
            std::string quoted;
            // The quoted text may contain blanks, as in "John Smith\x0d", so the rest of the line
            // is taken whole instead of the next word. That works because these records hold only
            // zeros behind each length, for which --raw adds nothing after the closing quote.
            std::getline(fields >> std::ws, quoted);
            // Read back from the record through its length byte, so the printed size and bytes are
            // compared with what is in the file and not with the table.
            const std::string bytes = slot_text(record, slot);
            EXPECT_EQ(name, slot.name);
            EXPECT_EQ(size, std::to_string(bytes.size()) + "/" + std::to_string(slot.capacity)) << name;
            EXPECT_EQ(unquote_raw(quoted), bytes) << name;
        }
        // A further line would mean a slot printed twice or something printed after the last one.
        EXPECT_FALSE(std::getline(raw_lines, line)) << line;

        // --json: one object on one line.
        const ZykeRun json = zykeread({"--json", c.file});
        EXPECT_EQ(json.status, 0);
        // The first newline must also be the last character, which rules out a second object and
        // line breaks within this one.
        ASSERT_EQ(json.out.find('\n'), json.out.size() - 1);
        const nlohmann::json object = nlohmann::json::parse(json.out);
        EXPECT_EQ(object["file"], c.file);
        EXPECT_EQ(object["record"], hex_of(record));
        // Twelve text slots and the SysOp answer.
        EXPECT_EQ(object["answers"].size(), 13u);
        const nlohmann::json& sysop = object["answers"]["is_sysop"];
        EXPECT_EQ(sysop["prompt"], "Are You A SysOp ?");
        EXPECT_EQ(sysop["text"], std::string(1, c.is_sysop));
        EXPECT_EQ(sysop["bytes"], hex_of(std::string(1, c.is_sysop)));
        // This question does not depend on another answer, so it counts as asked after "N" as
        // well.
        EXPECT_EQ(sysop["asked"], true);
        for (const Answer& answer : c.answers) {
            const nlohmann::json& field = object["answers"][answer.slot.name];
            SCOPED_TRACE(answer.slot.name);
            EXPECT_EQ(field["text"], answer.meant);
            // The bytes include the closing Enter and removed keys that the text leaves out:
            // "Jo\bhn\r" has the text "Jhn" but six bytes here.
            EXPECT_EQ(field["bytes"], hex_of(std::string(answer.bytes)));
            EXPECT_EQ(field["cut"], answer.cut);
            EXPECT_EQ(field["asked"], asked(c, answer.slot));
        }

        // --csv: the header, then the answers as meant; a question not asked stays empty.
        const ZykeRun csv = zykeread({"--csv", c.file});
        EXPECT_EQ(csv.status, 0);
        const auto rows = parse_csv(csv.out);
        ASSERT_EQ(rows.size(), 2u);
        // The file name and thirteen answers; checked with ASSERT because the cells are indexed
        // below.
        ASSERT_EQ(rows[1].size(), 14u);
        EXPECT_EQ(rows[1][0], first_line(c.shown));
        EXPECT_EQ(rows[1][8], std::string(1, c.is_sysop));
        for (const Answer& answer : c.answers) {
            // The cells equal the meant text only because no answer in the table opens with a
            // character such as = or +, which would get an apostrophe in front. Answers of that
            // kind belong in the formula test below.
            EXPECT_EQ(rows[1][csv_column(answer.slot)], asked(c, answer.slot) ? answer.meant : "")
                << answer.slot.name;
        }

        // CSV is checked apart from these three because it needs the other value of the flag.
        for (const ZykeRun* run : {&shown, &raw, &json}) {
            EXPECT_EQ(terminal_safety_fault(run->out, false), "");
        }
        EXPECT_EQ(terminal_safety_fault(csv.out, true), "");
    }

    // All of them at once: the same, file after file.
    std::vector<std::string> arguments = files;
    const ZykeRun all = zykeread(arguments);
    EXPECT_EQ(all.status, 0);
    std::string expected;
    // Records are separated by one blank line, with none before the first or after the last. Each
    // expected text already ends in a newline, so a single extra one makes the gap.
    for (const RecordCase& c : record_cases)
        expected += (expected.empty() ? "" : "\n") + std::string(c.shown);
    EXPECT_EQ(all.out, expected);

    // Put in front of the files so that the next form can be chosen by overwriting this one
    // element.
    arguments.insert(arguments.begin(), "--json");
    std::istringstream json_lines(zykeread(arguments).out);
    std::string line;
    for (const RecordCase& c : record_cases) {
        ASSERT_TRUE(std::getline(json_lines, line));
        EXPECT_EQ(nlohmann::json::parse(line)["file"], c.file);
    }
    EXPECT_FALSE(std::getline(json_lines, line));

    // Replaces --json; adding a second form beside it would be refused as wrong usage.
    arguments.front() = "--csv";
    const auto rows = parse_csv(zykeread(arguments).out);
    // One header for the whole run, however many files are given, then a row for each.
    ASSERT_EQ(rows.size(), 1 + std::size(record_cases));
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"file", "handle", "real_name", "voice_phone", "town_county",
                                        "position", "work_per_month", "groups", "is_sysop", "bbs_name",
                                        "bbs_number", "comment_1", "comment_2", "comment_3"}));
    // Row 0 is the header, so this is record_cases[3]. The backslash is part of the cell: the
    // Backspace in the file name is written out as \x08.
    EXPECT_EQ(rows[4][0], "zyke_app._\\x08K");
    EXPECT_EQ(rows[5][0], "zyke_app.\\x1b[2");
}

TEST_F(ZykeReadRecords, CsvQuotesCellsWithCommasAndQuotes)
{
    write_file("zyke_app.Rav", record_of(record_cases[0]));
    const ZykeRun csv = zykeread({"--csv", "zyke_app.Rav"});
    // Compared as raw text because parsing would hide the quoting. Only the cells with a comma or
    // a quote are quoted, inner quotes are doubled, blanks alone need no quotes, and rows end in
    // \r\n.
    EXPECT_EQ(
        csv.out,
        "file,handle,real_name,voice_phone,town_county,position,work_per_month,groups,is_sysop,bbs_name,"
        "bbs_number,comment_1,comment_2,comment_3\r\n"
        "zyke_app.Rav,Raven,John Smith,01632 960000,\"Sheffield, South Yorks\",Coder,2 demos,"
        "\"Crest, \"\"Pulse\"\"\",Y,The Hive,01632 960111,Hello there,second line,third\r\n");
}

TEST_F(ZykeReadRecords, CsvOpensAnswersThatLookLikeFormulasWithAnApostrophe)
{
    // The slots not listed keep length 0. Four answers open with one of = + - @, and the handle
    // and groups serve as the opposite case.
    write_file("zyke_app.Kay", record_bytes('Y', {{handle, "Kay\r"},
                                                  {real_name, "=HYPERLINK(\"http://x\")\r"},
                                                  {voice_phone, "+44 1632\r"},
                                                  {town_county, "-1\r"},
                                                  {position, "@SUM(A1)\r"},
                                                  {groups, "a=b\r"}}));
    const auto rows = parse_csv(zykeread({"--csv", "zyke_app.Kay"}).out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], "Kay");
    EXPECT_EQ(rows[1][2], "'=HYPERLINK(\"http://x\")");
    EXPECT_EQ(rows[1][3], "'+44 1632");
    EXPECT_EQ(rows[1][4], "'-1");
    EXPECT_EQ(rows[1][5], "'@SUM(A1)");
    // Column 7 is groups. The = stands in second place, so no apostrophe is added.
    EXPECT_EQ(rows[1][7], "a=b") << "only the opening character counts";
}

TEST_F(ZykeReadRecords, RawShowsLengthsCapacitiesAndBytesBehindTheLength)
{
    std::string record = record_of(record_cases[3]);
    // town_county holds six bytes, at positions 0 to 5 of its characters. Position 8 is therefore
    // behind the length, with two zeros before it, which gives "\x00\x00Z" in the output; the
    // zeros after the Z up to the capacity are not printed.
    record[town_county.offset + 1 + 8] = 'Z';  // left behind the length: no program writes that
    write_file("zyke_app._K", record);
    const ZykeRun raw = zykeread({"--raw", "zyke_app._K"});
    EXPECT_EQ(raw.status, 0);
    // Each escape has exactly two hex digits. In comment_1 the c after \x08 is thus a typed
    // letter, although c is a hex digit too, and the count of 7 confirms it: a, b, three
    // Backspaces, c and Enter.
    EXPECT_EQ(raw.out, R"(zyke_app._K
  handle          3/35  "\x08K\x0d"
  real_name       6/35  "Jo\x08hn\x0d"
  voice_phone     1/20  "\x0d"
  town_county     6/35  "Ab\x00Kc\x0d"  beyond the length: "\x00\x00Z"
  position        5/35  "x\x00K\x08\x0d"
  work_per_month  5/25  "\x00Y\x00n\x0d"
  groups          3/50  "\x00\x08\x0d"
  is_sysop              "N"
  bbs_name        0/35  ""
  bbs_number      0/20  ""
  comment_1       7/45  "ab\x08\x08\x08c\x0d"
  comment_2       5/45  "\x00\x86\x00w\x0d"
  comment_3       2/45  "\x00\x0d"
)");
}

TEST(KeyNames, FollowTheScanCodesOfTheKeyboard)
{
    // The function keys are given by both ends of each run of ten, so a range shifted by one
    // fails: 59 to 68 plain, 84 to 93 with Shift, 94 to 103 with Ctrl, 104 to 113 with Alt. Within
    // a run the number follows from the start: 110 is 104 + 6, hence Alt+F7. Codes without a name,
    // such as 29 or 255, come back as "scan" and the number.
    const struct {
        int scan_code;
        const char* name;
    } cases[] = {
        {59, "F1"},        {68, "F10"},        {84, "Shift+F1"},      {93, "Shift+F10"}, {94, "Ctrl+F1"},
        {103, "Ctrl+F10"}, {104, "Alt+F1"},    {113, "Alt+F10"},      {133, "F11"},      {140, "Alt+F12"},
        {71, "Home"},      {73, "PgUp"},       {75, "Left"},          {77, "Right"},     {81, "PgDn"},
        {83, "Del"},       {115, "Ctrl+Left"}, {141, "Ctrl+Up"},      {163, "Alt+Del"},  {15, "Shift+Tab"},
        {148, "Ctrl+Tab"}, {165, "Alt+Tab"},   {16, "Alt+Q"},         {25, "Alt+P"},     {30, "Alt+A"},
        {38, "Alt+L"},     {44, "Alt+Z"},      {50, "Alt+M"},         {120, "Alt+1"},    {129, "Alt+0"},
        {130, "Alt+-"},    {131, "Alt+="},     {14, "Alt+Backspace"}, {3, "Ctrl+2"},     {0, "scan 0"},
        {26, "Alt+["},     {29, "scan 29"},    {39, "Alt+;"},         {76, "scan 76"},   {114, "scan 114"},
        {255, "scan 255"},
    };
    for (const auto& c : cases) {
        // The code is kept as an int in the table so that a failure prints it as a number; a
        // std::uint8_t would be printed as a character. The cast loses nothing, since the listed
        // codes lie between 0 and 255.
        EXPECT_EQ(key_name(static_cast<std::uint8_t>(c.scan_code)), c.name) << c.scan_code;
    }
}

}  // namespace
