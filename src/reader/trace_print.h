#pragma once

// zykeread --trace: the operator's trace of a run (pc/trace/trace_record.h) as lines of text, one
// record a line (long ones wrapped), with its time in seconds since the trace began:
//
//        0.000000  note  terminal: 80x50, 24-bit colour (COLORTERM), UTF-8 (locale)
//        0.000312  out   19  \e[c\e7\e[2H\xc3\xa9\e[6n\e[2H\e[2X\e8
//        0.012871  in     6  \e[2;2R
//
// Bytes are shown as C would write them: \e for ESC, \r \n \t \a, ^X for other controls, \xNN
// from 0x80 up, a backslash doubled; masked text is a run of '*', a long one written *{N}.

#include <ostream>
#include <string>
#include <string_view>

// Writes the records of the trace file's bytes; returns what is wrong with them ("" when
// nothing), having written every whole record before the fault.
std::string write_trace(std::ostream& out, std::string_view file);
