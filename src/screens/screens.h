#pragma once

// The four screens of the program, as crunched streams built into it.

#include "screens/crunched_decoder.h"
#include "screens/screen_image.h"

extern const ScreenImage intro_screen;
extern const ScreenImage form_screen;
extern const ScreenImage upload_screen;
extern const ScreenImage credits_screen;
