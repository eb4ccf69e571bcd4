#pragma once

// The PC's keyboard as its BIOS reports it: a keyboard buffer entry holds the key's scan code in
// the high byte and its character code in the low byte, 0 for a key that gives no character.
// The one home of the keys' scan codes and names: the terminal's key parser makes entries from
// them, and the record reader names the keys an applicant typed by them.

#include <cstddef>
#include <cstdint>

constexpr std::uint16_t pc_scan(unsigned code)
{
    return static_cast<std::uint16_t>(code << 8);
}

// The scan code of the key that types each ASCII byte on a US keyboard. Control bytes are Ctrl
// with a letter or sign (0x00 is Ctrl+2), except Backspace, Tab, Enter and Esc; DEL is Backspace
// too.
inline constexpr std::uint8_t pc_ascii_scan_codes[128] = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ^@ ^A ^B ^C ^D ^E ^F ^G
    0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,  // BS Tab ^J ^K ^L CR ^N ^O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // ^P ^Q ^R ^S ^T ^U ^V ^W
    0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,  // ^X ^Y ^Z Esc ^\ ^] ^^ ^_
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  // space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,  // x y z { | } ~ DEL
};

// The caps of the keys that type a character, unshifted, as the keys' names read them.
inline constexpr char pc_character_key_caps[] = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";

// Alt with a character key gives no character, only the key's scan code; the BIOS moves the
// digit row to 120-131 and Tab to 165, and Alt+Space keeps its space.
constexpr std::uint16_t pc_alt_entry(std::uint16_t plain)
{
    const unsigned key = plain >> 8;
    if (key >= 0x02 && key <= 0x0D) return pc_scan(key + 118);
    if (key == 0x0F) return pc_scan(165);
    if (key == 0x39) return plain;
    return pc_scan(key);
}

// The keys whose entries a modifier changes beyond the character keys' rules, in the order of
// pc_keys.
enum class PcKey : std::uint8_t {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    page_up,
    left,
    right,
    end,
    down,
    page_down,
    insert,
    del,
    tab,
    enter,
    backspace,
    escape,
};
inline constexpr std::size_t pc_key_count = static_cast<std::size_t>(PcKey::escape) + 1;

// The columns of a key's entries; where several modifiers are held, Alt wins over Ctrl, Ctrl over
// Shift.
enum PcKeyColumn : std::uint8_t { pc_normal_column, pc_shift_column, pc_ctrl_column, pc_alt_column };

struct PcKeyRow {
    const char* name;
    std::uint16_t entries[4];  // normal, Shift, Ctrl, Alt
};

inline constexpr PcKeyRow pc_keys[pc_key_count] = {
    {"F1", {pc_scan(59), pc_scan(84), pc_scan(94), pc_scan(104)}},
    {"F2", {pc_scan(60), pc_scan(85), pc_scan(95), pc_scan(105)}},
    {"F3", {pc_scan(61), pc_scan(86), pc_scan(96), pc_scan(106)}},
    {"F4", {pc_scan(62), pc_scan(87), pc_scan(97), pc_scan(107)}},
    {"F5", {pc_scan(63), pc_scan(88), pc_scan(98), pc_scan(108)}},
    {"F6", {pc_scan(64), pc_scan(89), pc_scan(99), pc_scan(109)}},
    {"F7", {pc_scan(65), pc_scan(90), pc_scan(100), pc_scan(110)}},
    {"F8", {pc_scan(66), pc_scan(91), pc_scan(101), pc_scan(111)}},
    {"F9", {pc_scan(67), pc_scan(92), pc_scan(102), pc_scan(112)}},
    {"F10", {pc_scan(68), pc_scan(93), pc_scan(103), pc_scan(113)}},
    {"F11", {pc_scan(133), pc_scan(135), pc_scan(137), pc_scan(139)}},
    {"F12", {pc_scan(134), pc_scan(136), pc_scan(138), pc_scan(140)}},
    {"Home", {pc_scan(71), pc_scan(71), pc_scan(119), pc_scan(151)}},
    {"Up", {pc_scan(72), pc_scan(72), pc_scan(141), pc_scan(152)}},
    {"PgUp", {pc_scan(73), pc_scan(73), pc_scan(132), pc_scan(153)}},
    {"Left", {pc_scan(75), pc_scan(75), pc_scan(115), pc_scan(155)}},
    {"Right", {pc_scan(77), pc_scan(77), pc_scan(116), pc_scan(157)}},
    {"End", {pc_scan(79), pc_scan(79), pc_scan(117), pc_scan(159)}},
    {"Down", {pc_scan(80), pc_scan(80), pc_scan(145), pc_scan(160)}},
    {"PgDn", {pc_scan(81), pc_scan(81), pc_scan(118), pc_scan(161)}},
    {"Ins", {pc_scan(82), pc_scan(82), pc_scan(146), pc_scan(162)}},
    {"Del", {pc_scan(83), pc_scan(83), pc_scan(147), pc_scan(163)}},
    {"Tab", {0x0F09, pc_scan(15), pc_scan(148), pc_scan(165)}},
    {"Enter", {0x1C0D, 0x1C0D, 0x1C0A, pc_scan(28)}},
    {"Backspace", {0x0E08, 0x0E08, 0x0E7F, pc_scan(14)}},
    {"Esc", {0x011B, 0x011B, 0x011B, pc_scan(1)}},
};

// The longest name pc_key_name writes ("Alt+Backspace"), without its terminating zero.
inline constexpr std::size_t pc_key_name_max = 16;

// The name of the key whose entry is 0 with scan_code ("Left", "Shift+F6", "Alt+Q", "Ctrl+2"),
// written zero-terminated into out (room for pc_key_name_max + 1); its length, or 0 when no key
// of the terminal keyboard gives that entry.
std::size_t pc_key_name(std::uint8_t scan_code, char* out);
