# The rule for the board's telephone numbers, kept here alone. The configure step checks the
# settings with it (cmake/board_phone.cmake), and the screen tool is built with it
# (board_phone_rule.h), so both refuse the same numbers.
#
# The characters a number may hold, one list element each.
set(board_phone_characters 0 1 2 3 4 5 6 7 8 9 " " + - ·)
set(board_phone_characters_in_words "digits, spaces, \"+\", \"-\" and middle dots")
# Each number is centred inside the upload screen's panel, whose side lines leave 60 columns,
# with at least one blank between the text and each line: row 15 holds the national number
# alone, row 18 the international one after the 42 characters of
# "Outside Great Britain The Phone Number Is ". The screen tool checks that the upload screen
# leaves just this room.
set(board_phone_national_row 15)
set(board_phone_national_longest 58)
set(board_phone_international_row 18)
set(board_phone_international_longest 16)
