# Checks a manual page against its program: the options that the usage screen lists and the
# entries of the page's OPTIONS section must be the same.
#   cmake -DPROGRAM=path/to/cutpart -DPAGE=man/cutpart.1 -P check_page_options.cmake

# Options of the usage screen, which a run without arguments prints on standard error.
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE usage)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "${PROGRAM} without arguments ended with status ${status}, not 1")
endif()
string(REGEX MATCHALL "\n    -[a-z]+" usage_lines "${usage}")
set(program_options)
foreach(line IN LISTS usage_lines)
  string(STRIP "${line}" option)
  list(APPEND program_options ${option})
endforeach()
if(NOT program_options)
  message(FATAL_ERROR "no option found in the usage screen of ${PROGRAM}:\n${usage}")
endif()

# Options of the page: the tags of the tagged paragraphs in its OPTIONS section.
file(READ ${PAGE} page)
string(REGEX MATCH "\n\\.SH OPTIONS\n.*" options_section "${page}")
string(REGEX REPLACE "(\n\\.SH OPTIONS\n.*)\n\\.SH .*" "\\1" options_section "${options_section}")
string(REGEX MATCHALL "\n\\.TP\n\\.BI? \\\\-[a-z]+" tags "${options_section}")
set(page_options)
foreach(tag IN LISTS tags)
  string(REGEX REPLACE ".*\\\\(-[a-z]+)$" "\\1" option "${tag}")
  list(APPEND page_options ${option})
endforeach()

list(SORT program_options)
list(SORT page_options)
if(NOT program_options STREQUAL page_options)
  message(FATAL_ERROR "${PAGE} describes the options [${page_options}], "
                      "the usage screen of ${PROGRAM} lists [${program_options}]")
endif()
message("${PAGE} describes every option of the usage screen: ${program_options}")
