# The four screens are program data made from the readable sources in screens/ by the screen
# crunch tool when the program is built. Included by src/CMakeLists.txt, so that zyke_screens,
# defined there, gets the rule that makes its screen_data.cpp.
set(screen_source_dir ${PROJECT_SOURCE_DIR}/screens)
set(screen_names intro form upload credits)
set(screen_sources)
set(screen_source_files)
foreach(screen ${screen_names})
    list(APPEND screen_sources screens/${screen}.screen)  # as the tool names them, from the top
    list(APPEND screen_source_files ${screen_source_dir}/${screen}.screen)
endforeach()
set(screen_data_cpp ${CMAKE_CURRENT_BINARY_DIR}/screens/screen_data.cpp)

# The numbers travel on the tool's command line; this file changes with them, so that a new
# number makes the data again with every generator.
set(board_phone_stamp ${CMAKE_CURRENT_BINARY_DIR}/screens/board_phone.txt)
file(CONFIGURE OUTPUT ${board_phone_stamp}
     CONTENT "national ${BOARD_PHONE_NATIONAL}\ninternational ${BOARD_PHONE_INTERNATIONAL}\n")

add_custom_command(
    OUTPUT ${screen_data_cpp}
    COMMAND screen_crunch --national ${BOARD_PHONE_NATIONAL} --international ${BOARD_PHONE_INTERNATIONAL}
            --output ${screen_data_cpp} ${screen_sources}
    DEPENDS screen_crunch ${screen_source_files} ${board_phone_stamp}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Crunching the screens"
    VERBATIM)

# Pictures of the screens for docs/screens/, drawn by ansilove from the same sources:
#   cmake --build BUILD --target screen_pictures
find_program(ANSILOVE_PROGRAM ansilove)
if(ANSILOVE_PROGRAM)
    set(screen_pictures)
    foreach(screen ${screen_names})
        set(cells ${CMAKE_CURRENT_BINARY_DIR}/screens/${screen}.bin)
        set(picture ${PROJECT_SOURCE_DIR}/docs/screens/${screen}.png)
        # The form is drawn with the 8-pixel font of its 50-row mode, the others with the 16-pixel one.
        if(screen STREQUAL "form")
            set(font 80x50)
        else()
            set(font 80x25)
        endif()
        add_custom_command(
            OUTPUT ${picture}
            COMMAND screen_crunch --national ${BOARD_PHONE_NATIONAL} --international ${BOARD_PHONE_INTERNATIONAL}
                    --picture ${cells} screens/${screen}.screen
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_SOURCE_DIR}/docs/screens
            COMMAND ${ANSILOVE_PROGRAM} -q -t bin -c 80 -f ${font} -o ${picture} ${cells}
            DEPENDS screen_crunch ${screen_source_dir}/${screen}.screen ${board_phone_stamp}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            COMMENT "Drawing docs/screens/${screen}.png"
            VERBATIM)
        list(APPEND screen_pictures ${picture})
    endforeach()
    add_custom_target(screen_pictures DEPENDS ${screen_pictures})
else()
    message(STATUS "ansilove not found: the screen_pictures target is left out")
endif()
