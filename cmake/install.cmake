# Installation and packages: `cmake --install` puts the programs in bin/ and the manual pages in
# share/man/man1/; CPack makes a Debian package of them, or for a Windows build a ZIP archive
# with both .exe files and the pages as plain text.
include(GNUInstallDirs)

set(CUTPART_MAN_PAGES ${PROJECT_SOURCE_DIR}/man/cutpart.1 ${PROJECT_SOURCE_DIR}/man/sewpart.1)
# Host tools, also in a cross build: the pages are formatted where the build runs.
find_program(CUTPART_GROFF groff)
find_program(CUTPART_MANDOC mandoc)

set(CPACK_PACKAGE_NAME cutpart)
set(CPACK_PACKAGE_VENDOR "cutpart developers")
set(CPACK_PACKAGE_CONTACT "cutpart developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cut a file into numbered parts and join them back")
# Wrapped for the Debian control file, which wants short lines; CPack puts the summary first.
set(CPACK_PACKAGE_DESCRIPTION
    "cutpart cuts a file that is too large for one disk, one upload or one mail
into a numbered set of part files, each with a short text header. sewpart
checks every header and joins the parts back into the file, or with -info
reports what a set holds. With -interactive both programs ask for the
directory of every part, so that a set can be spread over several disks.")
set(CPACK_STRIP_FILES TRUE)

if(WIN32)
  # Everything side by side at the top of the archive: cutpart.exe, sewpart.exe, cutpart.txt,
  # sewpart.txt.
  install(TARGETS cutpart sewpart RUNTIME DESTINATION .)
  if(CUTPART_GROFF OR CUTPART_MANDOC)
    set(text_pages)
    foreach(page IN LISTS CUTPART_MAN_PAGES)
      get_filename_component(name ${page} NAME_WE)
      set(text_page ${CMAKE_BINARY_DIR}/man/${name}.txt)
      add_custom_command(
        OUTPUT ${text_page}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${CUTPART_GROFF} -DMANDOC=${CUTPART_MANDOC}
                -DPAGE=${page} -DTEXT=${text_page} -P ${PROJECT_SOURCE_DIR}/cmake/render_man_page.cmake
        DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render_man_page.cmake
        COMMENT "Formatting ${name}.1 as plain text")
      list(APPEND text_pages ${text_page})
    endforeach()
    add_custom_target(man_pages_text ALL DEPENDS ${text_pages})
    install(FILES ${text_pages} DESTINATION .)
  else()
    message(STATUS "Neither groff nor mandoc found: the Windows package holds the pages as roff")
    install(FILES ${CUTPART_MAN_PAGES} DESTINATION .)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  install(TARGETS cutpart sewpart RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CUTPART_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "cutpart developers")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
  # Debian keeps manual pages compressed; only the package's copy is, not `cmake --install`'s.
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/compress_man_pages.cmake)
  find_program(CUTPART_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(CUTPART_FILE_COMMAND file)
  if(CUTPART_DPKG_SHLIBDEPS AND CUTPART_FILE_COMMAND)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    # The programs carry the C++ runtime inside (see PARTSET_PROGRAM_LINK_OPTIONS).
    if(PARTSET_PROGRAM_LINK_OPTIONS)
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
    else()
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
    endif()
  endif()
endif()

include(CPack)

if(CUTPART_BUILD_TESTS)
  # The pages must format without a single warning; without groff or mandoc the test says so
  # and is skipped.
  add_test(NAME man_pages_lint
           COMMAND ${CMAKE_COMMAND} -DGROFF=${CUTPART_GROFF} -DMANDOC=${CUTPART_MANDOC}
                   "-DPAGES=${CUTPART_MAN_PAGES}" -P ${PROJECT_SOURCE_DIR}/tests/man/lint_man_pages.cmake)
  set_tests_properties(man_pages_lint PROPERTIES LABELS man
                       SKIP_REGULAR_EXPRESSION "man page lint skipped")
  # Every option that a program's usage screen lists has its entry in the program's page.
  if(NOT CMAKE_CROSSCOMPILING)
    foreach(program cutpart sewpart)
      add_test(NAME man_page_lists_${program}_options
               COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}>
                       -DPAGE=${PROJECT_SOURCE_DIR}/man/${program}.1
                       -P ${PROJECT_SOURCE_DIR}/tests/man/check_page_options.cmake)
      set_tests_properties(man_page_lists_${program}_options PROPERTIES LABELS man)
    endforeach()
  endif()
endif()
