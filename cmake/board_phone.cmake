# The board's telephone numbers are drawn into the upload screen when it is built.
#
# Included by the project, it declares the two settings and checks them, so that a number the
# screen cannot draw stops the configure step. Run as a script it checks values given with -D:
#   cmake -DBOARD_PHONE_NATIONAL=... -DBOARD_PHONE_INTERNATIONAL=... -P cmake/board_phone.cmake
if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(BOARD_PHONE_NATIONAL "01632··960123" CACHE STRING
        "The board's telephone number as dialled at home: area code, two middle dots, local number")
    set(BOARD_PHONE_INTERNATIONAL "+44-1632-960123" CACHE STRING
        "The board's telephone number as dialled from abroad: +country-area-local")
endif()

# Each number is centred inside the upload screen's panel, whose side lines leave 60 columns,
# with at least one blank between the text and each line: row 15 holds the national number
# alone, row 18 the international one after the 42 characters of
# "Outside Great Britain The Phone Number Is ". The screen tool checks the same rule.
function(zyke_check_board_phone variable longest row)
    set(value "${${variable}}")
    set(rule_characters "a board number may hold only digits, spaces, \"+\", \"-\" and middle dots (·)")
    if(value STREQUAL "")
        message(FATAL_ERROR "${variable} is empty: ${rule_characters}, at least one of them.")
    endif()
    if(NOT value MATCHES "^([-0-9 +]|·)+$")
        message(FATAL_ERROR "${variable} is \"${value}\": ${rule_characters}.")
    endif()
    # The middle dot is two bytes in the cache and one cell on the screen.
    string(REPLACE "·" "." cells "${value}")
    string(LENGTH "${cells}" length)
    if(length GREATER longest)
        message(FATAL_ERROR "${variable} is \"${value}\", ${length} characters long: it must be at most "
                            "${longest} characters, to fit centred in row ${row} of the upload screen's panel "
                            "with a blank beside each side line.")
    endif()
endfunction()

zyke_check_board_phone(BOARD_PHONE_NATIONAL 58 15)
zyke_check_board_phone(BOARD_PHONE_INTERNATIONAL 16 18)
