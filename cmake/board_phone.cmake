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

include(${CMAKE_CURRENT_LIST_DIR}/board_phone_rule.cmake)

# A number is one or more of the rule's characters, each matched as itself.
set(board_phone_pattern "")
foreach(character IN LISTS board_phone_characters)
    string(LENGTH "${character}" bytes)
    if(bytes EQUAL 1)
        set(character "[${character}]")
    endif()
    if(board_phone_pattern STREQUAL "")
        set(board_phone_pattern "${character}")
    else()
        string(APPEND board_phone_pattern "|${character}")
    endif()
endforeach()
set(board_phone_pattern "^(${board_phone_pattern})+$")

function(zyke_check_board_phone variable longest row)
    set(value "${${variable}}")
    set(rule_characters "a board number may hold only ${board_phone_characters_in_words} (·)")
    if(value STREQUAL "")
        message(FATAL_ERROR "${variable} is empty: ${rule_characters}, at least one of them.")
    endif()
    if(NOT value MATCHES "${board_phone_pattern}")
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

zyke_check_board_phone(BOARD_PHONE_NATIONAL ${board_phone_national_longest} ${board_phone_national_row})
zyke_check_board_phone(BOARD_PHONE_INTERNATIONAL ${board_phone_international_longest}
                       ${board_phone_international_row})
