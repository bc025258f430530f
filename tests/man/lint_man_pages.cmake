# Formats every manual page with all warnings on and fails on the first warning.
#   cmake "-DPAGES=a.1;b.1" [-DGROFF=groff] [-DMANDOC=mandoc] -P lint_man_pages.cmake
# Without groff or mandoc it prints "man page lint skipped", which CTest reports as a skip.
if(GROFF)
  set(linter ${GROFF} -ww -z -man)
elseif(MANDOC)
  set(linter ${MANDOC} -T lint -W warning)
else()
  message("man page lint skipped: neither groff nor mandoc is installed")
  return()
endif()

list(JOIN linter " " linter_shown)
set(failed FALSE)
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${linter} ${page} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "")
    message("${page}: ${linter_shown} reported (status ${status}):\n${output}")
    set(failed TRUE)
  else()
    message("${page}: no warnings")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "manual pages have warnings")
endif()
