# The browser page in a build of the programs: when clang and its wasm32 runtime are at hand
# (cmake/wasm32-wasi.cmake), a nested build with that toolchain makes the page in
# ${CMAKE_BINARY_DIR}/page, and the install step puts it beside the programs (the Debian package
# in /usr/share/cutpart/page, the Windows archive in page\). PARTSET_PAGE=AUTO builds it when the
# toolchain is found, for the builds that install it (the host's and Windows'; not the other
# CPUs', the sanitizers' or the fuzzers'), ON requires it, OFF leaves it out.
set(PARTSET_PAGE AUTO CACHE STRING "Build the browser page: AUTO, ON or OFF")
set_property(CACHE PARTSET_PAGE PROPERTY STRINGS AUTO ON OFF)

set(PARTSET_PAGE_BUILT OFF)
set(partset_page_wanted ON)
if(PARTSET_PAGE STREQUAL "OFF")
  set(partset_page_wanted OFF)
elseif(PARTSET_PAGE STREQUAL "AUTO" AND
       ((CMAKE_CROSSCOMPILING AND NOT WIN32) OR PARTSET_SANITIZE OR PARTSET_FUZZ))
  set(partset_page_wanted OFF)
endif()
if(partset_page_wanted)
  find_program(PARTSET_WASM_CLANG NAMES clang++-19 clang++)
  find_file(PARTSET_WASM_LIBCXX libc++.a PATHS /usr/lib/llvm-19/lib/wasm32-wasi /usr/lib/wasm32-wasi
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_file(PARTSET_WASM_LIBC libc.a PATHS /usr/lib/wasm32-wasi NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(PARTSET_WASM_CLANG AND PARTSET_WASM_LIBCXX AND PARTSET_WASM_LIBC)
    set(PARTSET_PAGE_BUILT ON)
  elseif(PARTSET_PAGE STREQUAL "ON")
    message(FATAL_ERROR "PARTSET_PAGE=ON needs clang-19, lld-19, libc++-19-dev-wasm32, "
                        "libc++abi-19-dev-wasm32, libclang-rt-19-dev-wasm32 and wasi-libc")
  else()
    message(STATUS "No clang with the wasm32 runtime: the browser page is not built")
  endif()
endif()

if(PARTSET_PAGE_BUILT)
  include(ExternalProject)
  # The host's compiler and linker flags (a package build's hardening) are for the programs:
  # the wasm32 build starts without them.
  ExternalProject_Add(web_page
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    CMAKE_COMMAND ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS
                  --unset=LDFLAGS ${CMAKE_COMMAND}
    BINARY_DIR ${CMAKE_BINARY_DIR}/web
    CMAKE_ARGS --toolchain ${PROJECT_SOURCE_DIR}/cmake/wasm32-wasi.cmake -DPARTSET_BUILD_TESTS=OFF
               -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target page
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy_directory <BINARY_DIR>/page ${CMAKE_BINARY_DIR}/page
    BUILD_ALWAYS ON)
endif()
