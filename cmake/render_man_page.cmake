# Formats one manual page as plain text with Windows line ends, for the Windows package.
#   cmake -DPAGE=cutpart.1 -DTEXT=cutpart.txt [-DGROFF=groff] [-DMANDOC=mandoc] -P render_man_page.cmake
if(GROFF)
  # -P-cbou: no escape sequences and no overstriking, just the characters.
  set(formatter ${GROFF} -man -Tascii -P-cbou ${PAGE})
elseif(MANDOC)
  set(formatter ${MANDOC} -T ascii ${PAGE})
else()
  message(FATAL_ERROR "render_man_page: give GROFF or MANDOC")
endif()
execute_process(COMMAND ${formatter} RESULT_VARIABLE status OUTPUT_VARIABLE text
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "formatting ${PAGE} failed (${status}): ${errors}")
endif()
# Bold and underline by overstriking ("X<BS>X", "_<BS>X") keep only the printed character.
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
