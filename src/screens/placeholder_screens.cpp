// Stand-in screens until the drawn ones are built from their sources: each writes its own name
// in white on black on the first row.
#include "screens/screens.h"

namespace {
const std::uint8_t intro_bytes[] = {15, 16, 'i', 'n', 't', 'r', 'o', 24};
const std::uint8_t form_bytes[] = {15, 16, 'f', 'o', 'r', 'm', 24};
const std::uint8_t upload_bytes[] = {15, 16, 'u', 'p', 'l', 'o', 'a', 'd', 24};
const std::uint8_t credits_bytes[] = {15, 16, 'c', 'r', 'e', 'd', 'i', 't', 's', 24};
}  // namespace

const ScreenImage intro_screen{intro_bytes, sizeof intro_bytes};
const ScreenImage form_screen{form_bytes, sizeof form_bytes};
const ScreenImage upload_screen{upload_bytes, sizeof upload_bytes};
const ScreenImage credits_screen{credits_bytes, sizeof credits_bytes};
