#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs (tests/fuzz/corpus/TARGET/NAME), one small input for each
form the target reads, in the layout its comment describes. Run again after a layout changes."""
import os

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    os.makedirs(os.path.join(here, target), exist_ok=True)
    with open(os.path.join(here, target, name), "wb") as out:
        out.write(data)


# crunched_decoder_fuzz: where the destination starts and its size, then a crunched stream.
write("crunched_decoder_fuzz", "literals", b"\x00\x05" + b"\x0f\x10Hello\x18World")
write("crunched_decoder_fuzz", "runs", b"\x02\x0a" + b"\x07\x14\x19\x4f\x18\x1a\x09\xdb\x1bA\x1b\x18")
write("crunched_decoder_fuzz", "cut_run", b"\x00\x01" + b"\x0e\x1a\x03")
write("crunched_decoder_fuzz", "past_the_end", b"\x9f\x00" + b"\x19\xff\x19\xff" + b"x" * 40)

# door_input_fuzz: the bytes are a drop file and a telnet stream both.
drop_file = b"2\r\n5\r\n38400\r\nMystic BBS 1.12\r\n1\r\nRaven Black\r\nraven\r\n100\r\n45\r\n1\r\n1\r\n"
write("door_input_fuzz", "socket_door", drop_file)
write("door_input_fuzz", "local_door", drop_file.replace(b"2\r\n5\r\n", b"0\r\n0\r\n", 1))
write("door_input_fuzz", "short_file", b"2\r\n5\r\n")
write("door_input_fuzz", "telnet", b"\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18\xff\xfa\x18\x00ANSI\xff\xf0ab\xff\xffc\r\x00d\r\ne\xff\xf4")

# key_parser_fuzz: a control byte (low 4 bits the read's length, bits 4-6 the keys the PC buffer
# takes this turn, 7 any; bit 7 a quiet spell after it), then that read; over and over.
def reads(*pieces, quiet=True):
    data = b""
    for piece in pieces:
        data += bytes([(0x80 if quiet else 0) | 0x70 | len(piece)]) + piece
    return data

write("key_parser_fuzz", "keys", reads(b"a", b"\x1b[A", b"\x1bOP", b"\x1b[15~", b"\x1b[1;5D", b"\r", b"\x7f"))
write("key_parser_fuzz", "lone_escape", reads(b"\x1b", b"\x1b\x1b", b"\x1bx"))
write("key_parser_fuzz", "utf8", reads(b"\xc3\xa9", b"\xe2\x82", b"\xac"))
write("key_parser_fuzz", "answers", reads(b"\x1b[0n", b"\x1b[12;40R", b"\x1b[?62;22c", b"\x1b[=67;84;101;1"))
write("key_parser_fuzz", "colour_answers", reads(b"\x1b]4;1;rgb:aa/b", b"b/cc\x07", b"\x1b]11;rgb:0/0/0", b"\x1b\\"))
write("key_parser_fuzz", "cursor_style", reads(b"\x1bP1$r2 q\x1b\\"))
# A script (first byte 0): each byte picks a typed key (below 0x80) or an answer (0x80 up) from
# the target's tables, up to 0xff; the bytes after cut the stream into reads.
write("key_parser_fuzz", "script_keys_and_answers", bytes([0, 13, 0x84, 1, 14, 0x80, 16, 0x86, 17, 0x8a, 2, 0xff, 3, 0x75, 0x12]))
write("key_parser_fuzz", "paste_full_buffer", bytes([0x0f]) + b"abcdefghijklmno" + bytes([0x8f]) + b"\x1b[0npqrstuvwxyz")

# presenter_fuzz: a set-up byte (bits 0-1 depth, bit 2 raw CP437, bit 3 50 rows, bit 4 40
# columns), then operations: 0 cell (offset hi, lo, character, attribute), 1 run, 2 DAC entry,
# 3 cursor, 4 resize, 5 mode, 6 update (operation >> 3 not 0: a capacity byte), 7 redrawn.
def presenter(setup, *operations):
    return bytes([setup]) + b"".join(operations)

update = b"\x06"
write("presenter_fuzz", "cells_truecolour", presenter(0x00, b"\x00\x00\x00A\x1f", b"\x01\x00\x10\x20\xdb\x4e", update))
write("presenter_fuzz", "fade_256", presenter(0x01, b"\x01\x00\x00\x50\xb1\x07", update, b"\x02\x07\x10\x10\x10", update))
write("presenter_fuzz", "small_window", presenter(0x08, b"\x04\x17\x4f", b"\x03\x05\x30", update, b"\x04\x31\x63", update))
write("presenter_fuzz", "cut_update", presenter(0x06, b"\x01\x00\x00\xff\x82\x1e", b"\x0e\x02", b"\x0e\x40", update))
write("presenter_fuzz", "modes", presenter(0x12, b"\x05\x01", update, b"\x05\x02", b"\x07", update))

# reader_fuzz: 438 record bytes, then the file's name.
def slot(capacity, text):
    return bytes([len(text)]) + text + b"\x00" * (capacity - len(text))

record = (slot(35, b"Raven\r") + slot(35, b"Jo\x08hn\r") + slot(20, b"0163\x00K2\r") + slot(35, b"Caf\x82\r")
          + slot(35, b"Artist\r") + slot(25, b"Two\r") + slot(50, b"None\r") + b"Y" + slot(35, b"Quarters\r")
          + slot(20, b"\r") + slot(45, b"\x1b[2J\r") + slot(45, b"\xff\r") + slot(45, b"Bye\r"))
assert len(record) == 438
write("reader_fuzz", "record", record + b"zyke_app.Rav")
write("reader_fuzz", "name_with_controls", record.replace(b"Y", b"N", 1) + b"zyke\x1b[31m.\xe2\x80\xae")
write("reader_fuzz", "short", record[:100])

# pacing_fuzz: a control byte a step (low 2 bits: 0 a query, then two bytes of its update's
# length; 1 an answer; 2 time alone; 3 an update held), the clock moved first by bits 2-6 in ms,
# or in 100 ms with bit 7.
def step(what, ms=0, long_steps=False, length=None):
    control = what | (ms & 0x1F) << 2 | (0x80 if long_steps else 0)
    return bytes([control]) + (length.to_bytes(2, "big") if length is not None else b"")


write("pacing_fuzz", "screen_then_frames",
      step(0, 0, length=9000) + step(1, 30, True) + b"".join(step(0, 14, length=280) for _ in range(40))
      + b"".join(step(1, 10) for _ in range(20)))
write("pacing_fuzz", "held_flights",
      step(0, 0, length=4000) + step(1, 20) + b"".join(step(3) + step(0, 14, length=2000) + step(1, 25) for _ in range(12)))
write("pacing_fuzz", "silent_then_late", step(0, 0, length=500) + step(0, 14, length=500) + step(2, 11, True) + step(1, 5, True))
write("pacing_fuzz", "lost_queries", step(0, 0, length=100) + step(1, 5) + b"".join(step(0, 1, length=50) for _ in range(40)) + step(2, 31, True))
