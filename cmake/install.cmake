# Installation: `cmake --install` puts the programs in bin/, the manual pages in share/man/man1/
# and the bash completions in share/bash-completion/completions/. The Debian package is built
# from debian/ with dpkg-buildpackage, which installs the same way. For a Windows build CPack
# makes a ZIP archive with both .exe files, the pages as plain text and the licence.
include(GNUInstallDirs)

set(PARTSET_MAN_PAGES ${PROJECT_SOURCE_DIR}/man/cutpart.1 ${PROJECT_SOURCE_DIR}/man/sewpart.1)
# Host tools, also in a cross build: the pages are formatted where the build runs.
find_program(PARTSET_GROFF groff)
find_program(PARTSET_MANDOC mandoc)

if(WIN32)
  # Everything side by side at the top of the archive: cutpart.exe, sewpart.exe, cutpart.txt,
  # sewpart.txt, LICENSE.txt.
  install(TARGETS cutpart sewpart RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  if(PARTSET_GROFF OR PARTSET_MANDOC)
    set(text_pages)
    foreach(page IN LISTS PARTSET_MAN_PAGES)
      get_filename_component(name ${page} NAME_WE)
      set(text_page ${CMAKE_BINARY_DIR}/man/${name}.txt)
      add_custom_command(
        OUTPUT ${text_page}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${PARTSET_GROFF} -DMANDOC=${PARTSET_MANDOC}
                -DPAGE=${page} -DTEXT=${text_page} -P ${PROJECT_SOURCE_DIR}/cmake/render_man_page.cmake
        DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render_man_page.cmake
        COMMENT "Formatting ${name}.1 as plain text")
      list(APPEND text_pages ${text_page})
    endforeach()
    add_custom_target(man_pages_text ALL DEPENDS ${text_pages})
    install(FILES ${text_pages} DESTINATION .)
  else()
    message(STATUS "Neither groff nor mandoc found: the Windows package holds the pages as roff")
    install(FILES ${PARTSET_MAN_PAGES} DESTINATION .)
  endif()

  if(PARTSET_PAGE_BUILT)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/page/ DESTINATION page)
  endif()

  set(CPACK_PACKAGE_NAME cutpart)
  set(CPACK_PACKAGE_VENDOR "The cutpart developers")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cut a file into numbered parts and join them back")
  set(CPACK_STRIP_FILES TRUE)
  set(CPACK_GENERATOR ZIP)
  include(CPack)
else()
  install(TARGETS cutpart sewpart RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PARTSET_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(PARTSET_PAGE_BUILT)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/page/ DESTINATION ${CMAKE_INSTALL_DATADIR}/cutpart/page)
  endif()
  # bash-completion loads completions/<command> when the command is first completed.
  foreach(program cutpart sewpart)
    install(FILES ${PROJECT_SOURCE_DIR}/completion/${program}.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
  endforeach()
endif()
