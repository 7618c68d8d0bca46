# Project-wide compile settings and the helpers every folder uses.

set(QOR_WINDOWS OFF)
if(WIN32)
  set(QOR_WINDOWS ON)
endif()

add_library(qor_options INTERFACE)
target_include_directories(qor_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(qor_options INTERFACE -Wall -Wextra)
if(QOR_WERROR)
  target_compile_options(qor_options INTERFACE -Werror)
endif()
if(QOR_WINDOWS)
  target_compile_definitions(qor_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                   _WIN32_WINNT=0x0601 WINVER=0x0601)
  # Each program and test runs on its own: no MinGW runtime DLLs beside it.
  target_link_options(qor_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()
if(QOR_SANITIZE)
  target_compile_options(qor_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                               -fno-sanitize-recover=undefined)
  target_link_options(qor_options INTERFACE -fsanitize=address,undefined)
endif()
if(QOR_BUILD_FUZZ)
  target_compile_options(qor_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                               -fno-omit-frame-pointer)
  target_link_options(qor_options INTERFACE -fsanitize=address,undefined)
endif()

# qor_add_library(name [SOURCES ...] [LIBS ...])
#   A static library with the project's options; LIBS are linked PUBLIC.
function(qor_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A folder whose sources are still to come links as nothing.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE qor_options ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC qor_options ${ARG_LIBS})
endfunction()

# qor_add_test(name LABEL label... SOURCES ... [LIBS ...] [ENV VAR=value ...] [MACHINE_STATE])
#   One GoogleTest program and one ctest entry that runs it (under the
#   cross-compiling emulator, Wine, in the win64 build).
#   MACHINE_STATE: the test changes machine-wide state of the Wine prefix
#   (HKLM or HKCR keys such as COM classes, App Paths, Uninstall entries or
#   the settings that programs share, files in system32). It then holds the
#   ctest RESOURCE_LOCK "wineprefix-machine-state", so that no two such tests
#   run at once on one prefix. What every test needs installed goes into
#   wineprefix-setup/ instead (see tools/wine-run).
function(qor_add_test name)
  cmake_parse_arguments(ARG "MACHINE_STATE" "TIMEOUT" "LABEL;SOURCES;LIBS;ENV" ${ARGN})
  if(NOT QOR_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qor_options ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(env "TZ=Europe/Berlin;LANG=C.UTF-8;LC_ALL=C.UTF-8")
  if(QOR_WINDOWS)
    list(APPEND env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "${env};${ARG_ENV}")
  if(ARG_MACHINE_STATE AND QOR_WINDOWS)
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK wineprefix-machine-state)
  endif()
endfunction()
