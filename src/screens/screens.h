#pragma once

// The four screens of the program, as crunched streams built into it. They are made from the
// sources in screens/ when the program is built (tools/screen_crunch), with the board's numbers
// in place.

#include "screens/crunched_decoder.h"
#include "screens/screen_image.h"

extern const ScreenImage intro_screen;
extern const ScreenImage form_screen;
extern const ScreenImage upload_screen;
extern const ScreenImage credits_screen;

// The board's telephone numbers as the upload screen draws them, code page 437 (the middle dot
// is 0xFA), zero-terminated.
extern const char board_phone_national[];
extern const char board_phone_international[];
