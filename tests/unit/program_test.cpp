/*
 * Runs the error stop and the whole program on a simulated machine, then compares the exit status,
 * screen, palette, output and file left behind. The program's end arrives as a MemoryProgramEnded
 * exception, which run_to_end turns into a status. Keys and frame hooks are set up before
 * run_program takes control, so the keys must be queued in the order the program reads them.
 * Retrace counts serve as the time scale: a fade takes 64, so a count picks out a step within a
 * particular fade.
 */
#include "app/program.h"
#include "stops/stops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/memory_files/memory_files.h"
#include "support/fresh_machine.h"

namespace {

std::string standard_output()
{
    // Built from pointer and length, so the text needs no terminating zero.
    return {memory_standard_output, memory_standard_output_length};
}

// A whole run from a fresh machine with no file yet.
void fresh_run(std::uint8_t mode_number = 3, std::uint8_t rows = 25)
{
    fresh_machine(mode_number, rows);
    memory_files_reset();
}

int run_to_end()
{
    try {
        run_program();
    } catch (const MemoryProgramEnded& ended) {
        return ended.status;
    }
}

// Keys for every question of the form: Enter alone for each text, "N" for the SysOp question.
void type_plain_application()
{
    // Seven Enters, one n and three Enters make eleven keys; after the n, nothing is typed for
    // fields 8 to 10.
    for (int field = 1; field <= 7; ++field) memory_type_key('\r');
    memory_type_key('n');
    for (int field = 11; field <= 13; ++field) memory_type_key('\r');
}

TEST(ErrorStop, WritesTheRuntimeErrorLineAndEndsWithTheNumber)
{
    const struct {
        std::uint16_t number;
        const char* line;
    } cases[] = {
        {2, "Runtime error 002 at create_record_file.\r\n"},
        {5, "Runtime error 005 at create_record_file.\r\n"},
        {101, "Runtime error 101 at create_record_file.\r\n"},
        {162, "Runtime error 162 at create_record_file.\r\n"},
    };
    for (const auto& c : cases) {
        fresh_machine();
        open_console();
        // The number shows up twice: padded to three digits in the message, 5 as 005, and unpadded
        // as the exit status.
        pending_error = c.number;
        try {
            check_io("create_record_file");
            FAIL() << "check_io returns only without an error";
        } catch (const MemoryProgramEnded& ended) {
            EXPECT_EQ(ended.status, c.number);
        }
        EXPECT_EQ(standard_output(), c.line);
        EXPECT_EQ(memory_shutdowns, 1u) << "the terminal is given back before the message";
    }
}

TEST(ErrorStop, CheckIoReturnsAtOnceWithoutAnError)
{
    fresh_machine();
    open_console();
    check_io("write_record_file");
    EXPECT_EQ(memory_shutdowns, 0u);
}

TEST(ErrorStop, PendingBreakTurnsAnErrorStopIntoABreakStopWithoutMessage)
{
    fresh_machine();
    open_console();
    // The break is pending before check_io sees the error, so the status is 255 and not 5.
    pc_signal_break();
    pending_error = 5;
    try {
        check_io("create_record_file");
    } catch (const MemoryProgramEnded& ended) {
        EXPECT_EQ(ended.status, 255);
    }
    EXPECT_EQ(standard_output(), "");
    EXPECT_EQ(char_at(1, 1), '^');
    EXPECT_EQ(char_at(2, 1), 'C');
    // Coordinates are column, then row: a second run of the hook would put another pair on row 2.
    EXPECT_NE(char_at(1, 2), '^') << "one \"^C\": the closing hook ran once";
    EXPECT_EQ(memory_shutdowns, 1u) << "the break stop inside the error stop shuts down once";
}

TEST(ProgramSequence, BreakAtTheIntroLeavesTheIntroInStandardColours)
{
    fresh_run();
    // Must differ from the standard 42, or the check after the run could not tell the two palettes
    // apart.
    pc_dac[7][0] = 10;  // a start palette unlike the standard one
    memory_type_break();
    EXPECT_EQ(run_to_end(), 255);
    EXPECT_EQ(current_text_mode(), 3);
    EXPECT_EQ(char_at(1, 1), '^');
    EXPECT_EQ(char_at(2, 1), 'C');
    EXPECT_EQ(attribute_at(1, 1), 0x00) << "black on the normal background";
    EXPECT_EQ(where_x(), 1);
    EXPECT_EQ(console.cursor_y, 2);
    EXPECT_EQ(pc_dac[7][0], 42) << "the saved colours are not given back";
    // One fade and nothing more; a restore would add its own retrace and make 65.
    EXPECT_EQ(memory_frames_waited, 64u);
}

TEST(ProgramSequence, OperatingSystemBreakEndsSilentlyWith255)
{
    fresh_run();
    memory_type_os_break();
    EXPECT_EQ(run_to_end(), 255);
    EXPECT_EQ(standard_output(), "");
    EXPECT_NE(char_at(1, 1), '^');
}

TEST(ProgramSequence, WholeRunEndsInTheStartModeAndColours)
{
    fresh_run(3, 28);
    // Gives the start palette its own pattern, so the final comparison fails if standard colours
    // come back in place of the saved ones.
    for (int index = 0; index < 256; ++index) pc_dac[index][2] = static_cast<std::uint8_t>(index % 64);
    std::uint8_t start_dac[256][3];
    std::memcpy(start_dac, pc_dac, sizeof start_dac);
    memory_type_key(' ');
    type_plain_application();
    memory_type_key(' ');

    EXPECT_EQ(run_to_end(), 0);
    // Mode 3 with 28 rows is recorded as 0x103, and setting that mode at the end gives 50 rows,
    // not the 28 of the start.
    EXPECT_EQ(start_mode, 0x103);
    EXPECT_EQ(current_text_mode(), 0x103);
    EXPECT_EQ(console.rows, 50);
    EXPECT_EQ(std::memcmp(start_dac, pc_dac, sizeof start_dac), 0);
    EXPECT_EQ(where_x(), 1);
    EXPECT_EQ(console.cursor_y, 2);
    EXPECT_EQ(memory_frames_waited, 4u * 64 + 1) << "four fades and the restore's retrace";
    EXPECT_EQ(memory_keys_left(), 0u);
    EXPECT_EQ(standard_output(), "");
    // A handle of Enter alone supplies no characters, so the whole extension is underscores.
    EXPECT_STREQ(memory_file.name, "zyke_app.___");
    EXPECT_EQ(memory_file.length, 438u);
    EXPECT_FALSE(memory_file.open);
}

TEST(ProgramSequence, StartModeDecidesHowTheCreditsEndUp)
{
    // A 40-column start: each 80-column row of the credits shows over two rows of the display.
    fresh_run(1, 25);
    memory_type_key(' ');
    type_plain_application();
    memory_type_key(' ');
    EXPECT_EQ(run_to_end(), 0);
    EXPECT_EQ(current_text_mode(), 1);
    EXPECT_EQ(char_at(21, 1), 0xB3) << "the box's left side, credits row 1, column 21";
    // Column 42 is 2 past the 40 that fit, hence column 2 one display row down. Credits row r
    // starts on display row 2r - 1.
    EXPECT_EQ(char_at(2, 2), 'N') << "credits row 1, column 42: the handle's last letter";
    EXPECT_EQ(char_at(21, 3), 0xC0) << "credits row 2 starts on display row 3";

    // A graphics mode at start is replaced by mode 3 before anything is recorded.
    fresh_run(0x13, 25);
    memory_type_key(' ');
    type_plain_application();
    memory_type_key(' ');
    EXPECT_EQ(run_to_end(), 0);
    EXPECT_EQ(start_mode, 3);
    EXPECT_EQ(current_text_mode(), 3);
}

TEST(ProgramSequence, ExtendedKeyAtTheIntroBecomesTheHandlesFirstKey)
{
    fresh_run();
    // 75 is also the character code of K, so the pending half reads as a typed letter and the
    // form's first Enter then ends the handle.
    memory_type_extended(75);  // the left arrow: 0 ends the intro's wait, 75 stays pending
    type_plain_application();
    memory_type_key(' ');
    EXPECT_EQ(run_to_end(), 0);
    EXPECT_STREQ(memory_file.name, "zyke_app.__K");
    EXPECT_EQ(memory_file.bytes[0], 2) << "the handle holds K and the Enter";
    EXPECT_EQ(memory_file.bytes[1], 'K');
}

TEST(ProgramSequence, KeyTypedDuringTheFirstFadeEndsTheIntroWaitAtOnce)
{
    fresh_run();
    memory_set_frame_hook([] {
        // The test for equality pushes the key once, at count 10 of the first fade's 64. It
        // replaces the space that other runs queue for the intro.
        if (memory_frames_waited == 10) pc_key_buffer_push('x');
    });
    type_plain_application();
    memory_type_key(' ');
    EXPECT_EQ(run_to_end(), 0);
    EXPECT_EQ(memory_keys_left(), 0u);
}

TEST(ProgramSequence, BreakDuringTheLastFadeComesAfterTheCredits)
{
    fresh_run();
    memory_set_frame_hook([] {
        // 3 * 64 + 10 is 202, past the 192 retraces of the first three fades and so inside the
        // fourth.
        if (memory_frames_waited == 3 * 64 + 10) pc_signal_break();
    });
    memory_type_key(' ');
    type_plain_application();
    memory_type_key(' ');
    EXPECT_EQ(run_to_end(), 255);
    EXPECT_EQ(char_at(1, 2), '^') << "written where the credits left the cursor";
    EXPECT_EQ(char_at(2, 2), 'C');
    // Writing the pair on row 2 moves the cursor on to row 3; a run without a break ends on row 2.
    EXPECT_EQ(console.cursor_y, 3);
}

}  // namespace
