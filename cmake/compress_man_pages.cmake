# Run by CPack on the staged files of the Debian package, before it is built: compresses the
# manual pages, as Debian keeps them (man-db reads them either way).
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1")
if(NOT pages)
  message(FATAL_ERROR "compress_man_pages: no manual page under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
find_program(GZIP gzip REQUIRED)
foreach(page IN LISTS pages)
  # -n: no name or time stamp inside, so the same page gives the same bytes.
  execute_process(COMMAND ${GZIP} -9nf ${page} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed (${status})")
  endif()
endforeach()
