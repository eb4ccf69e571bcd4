# The board's telephone numbers are drawn into the upload screen when it is built.
set(BOARD_PHONE_NATIONAL "01632··960123" CACHE STRING
    "The board's telephone number as dialled at home: area code, two middle dots, local number")
set(BOARD_PHONE_INTERNATIONAL "+44-1632-960123" CACHE STRING
    "The board's telephone number as dialled from abroad: +country-area-local")
