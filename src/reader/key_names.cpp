#include "reader/key_names.h"

#include <cstddef>

namespace {

struct NamedKey {
    std::uint8_t scan_code;
    const char* name;
};

// Keys without a character code, as the terminal keyboard reports them (see the scan code table
// of the keyboard); the function keys, the letters and the digit row are ranges below.
constexpr NamedKey named_keys[] = {
    {1, "Alt+Esc"},      {3, "Ctrl+2"},      {14, "Alt+Backspace"}, {15, "Shift+Tab"},  {26, "Alt+["},
    {27, "Alt+]"},       {28, "Alt+Enter"},  {39, "Alt+;"},         {40, "Alt+'"},      {41, "Alt+`"},
    {43, "Alt+\\"},      {51, "Alt+,"},      {52, "Alt+."},         {53, "Alt+/"},      {71, "Home"},
    {72, "Up"},          {73, "PgUp"},       {75, "Left"},          {77, "Right"},      {79, "End"},
    {80, "Down"},        {81, "PgDn"},       {82, "Ins"},           {83, "Del"},        {115, "Ctrl+Left"},
    {116, "Ctrl+Right"}, {117, "Ctrl+End"},  {118, "Ctrl+PgDn"},    {119, "Ctrl+Home"}, {130, "Alt+-"},
    {131, "Alt+="},      {132, "Ctrl+PgUp"}, {133, "F11"},          {134, "F12"},       {135, "Shift+F11"},
    {136, "Shift+F12"},  {137, "Ctrl+F11"},  {138, "Ctrl+F12"},     {139, "Alt+F11"},   {140, "Alt+F12"},
    {141, "Ctrl+Up"},    {145, "Ctrl+Down"}, {146, "Ctrl+Ins"},     {147, "Ctrl+Del"},  {148, "Ctrl+Tab"},
    {151, "Alt+Home"},   {152, "Alt+Up"},    {153, "Alt+PgUp"},     {155, "Alt+Left"},  {157, "Alt+Right"},
    {159, "Alt+End"},    {160, "Alt+Down"},  {161, "Alt+PgDn"},     {162, "Alt+Ins"},   {163, "Alt+Del"},
    {165, "Alt+Tab"},
};

// Runs of consecutive scan codes: the keys of one letter row, F1 to F10 with one modifier, the
// digit row with Alt.
struct KeyRun {
    std::uint8_t first_scan_code;
    const char* prefix;
    const char* keys[10];
};

constexpr KeyRun key_runs[] = {
    {16, "Alt+", {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"}},
    {30, "Alt+", {"A", "S", "D", "F", "G", "H", "J", "K", "L"}},
    {44, "Alt+", {"Z", "X", "C", "V", "B", "N", "M"}},
    {59, "", {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}},
    {84, "Shift+", {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}},
    {94, "Ctrl+", {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}},
    {104, "Alt+", {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}},
    {120, "Alt+", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}},
};

}  // namespace

std::string key_name(std::uint8_t scan_code)
{
    for (const NamedKey& key : named_keys) {
        if (key.scan_code == scan_code) return key.name;
    }
    for (const KeyRun& run : key_runs) {
        if (scan_code < run.first_scan_code) continue;
        const std::size_t index = scan_code - run.first_scan_code;
        if (index < 10 && run.keys[index] != nullptr) return std::string(run.prefix) + run.keys[index];
    }
    return "scan " + std::to_string(scan_code);
}
