# Project-wide compile settings and the helpers every folder uses.

set(QOR_WINDOWS OFF)
if(WIN32)
  set(QOR_WINDOWS ON)
endif()

# Optimised builds carry line tables only: enough for the backtraces that
# sanitizers, crashes and debuggers print, and the generated code is the
# same, but without the variable tracking of full debug information: about
# a twentieth of the libraries' compile time, a third to a half of that of
# the largest sources.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")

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
# Every sanitizer stops at its first report, so that a report is a failed
# test or a fuzz finding, never a line in a log: UBSan is not recoverable,
# and ThreadSanitizer, which has no such switch, halts through its options
# (qor_add_test_run).
if(QOR_SANITIZE)
  target_compile_options(qor_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                               -fno-sanitize-recover=all)
  target_link_options(qor_options INTERFACE -fsanitize=address,undefined)
endif()
if(QOR_TSAN)
  target_compile_options(qor_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(qor_options INTERFACE -fsanitize=thread)
endif()
if(QOR_BUILD_FUZZ)
  target_compile_options(qor_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                               -fno-sanitize-recover=all -fno-omit-frame-pointer)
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

# One precompiled GoogleTest header for every test program of the build:
# parsing it again in every test source took about a third of their compile
# time (a cold native build: 896 CPU seconds before, 666 after).
function(qor_add_test_pch)
  if(TARGET qor_test_pch)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/qor_test_pch.cpp)
  file(WRITE ${source} "// The precompiled header's own translation unit.\n")
  add_library(qor_test_pch STATIC ${source})
  target_link_libraries(qor_test_pch PRIVATE qor_options GTest::gtest)
  target_compile_options(qor_test_pch PRIVATE -O0 -g1)
  target_precompile_headers(qor_test_pch PRIVATE <gtest/gtest.h>)
endfunction()

# qor_test_sources_alone(source...)
#   Test sources compiled on their own rather than batched with the other
#   sources of their test program: file-local helpers of theirs have the
#   names of helpers in the sources they would be batched with.
function(qor_test_sources_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# qor_add_test(name LABEL label... SOURCES ... [LIBS ...] [ENV VAR=value ...] [ARGS ...] [MACHINE_STATE])
#   One GoogleTest program and one ctest entry that runs it (under the
#   cross-compiling emulator, Wine, in the win64 build), with ARGS added to
#   its command line.
#   MACHINE_STATE: the test changes machine-wide state of the Wine prefix
#   (HKLM or HKCR keys such as COM classes, App Paths, Uninstall entries or
#   the settings that programs share, files in system32). It then holds the
#   ctest RESOURCE_LOCK "wineprefix-machine-state", so that no two such tests
#   run at once on one prefix. What every test needs installed goes into
#   wineprefix-setup/ instead (see tools/wine-run).
function(qor_add_test name)
  cmake_parse_arguments(ARG "MACHINE_STATE" "TIMEOUT" "LABEL;SOURCES;LIBS;ENV;ARGS;LAUNCHER" ${ARGN})
  if(NOT QOR_BUILD_TESTS)
    return()
  endif()
  qor_add_test_pch()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qor_options ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  # A test program's own sources are built without optimisation and with
  # line tables only (enough for a sanitizer's or debugger's backtrace):
  # they are most of a cold build's compile time, and what they check, the
  # libraries, is built as the preset says.
  target_compile_options(${name} PRIVATE -O0 -g1)
  target_precompile_headers(${name} REUSE_FROM qor_test_pch)
  # Its sources are compiled eight to a unit: most of a test source's compile
  # time goes to the inline functions and templates of the headers it shares
  # with the others, which a unit compiles once (a cold native build on two
  # cores: 486 CPU seconds before, 380 after). A source whose file-local
  # helpers clash with another's is named in qor_test_sources_alone.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set(machine)
  if(ARG_MACHINE_STATE)
    set(machine MACHINE_STATE)
  endif()
  qor_add_test_run(${name} PROGRAM ${name} LABEL ${ARG_LABEL} TIMEOUT "${ARG_TIMEOUT}" ENV ${ARG_ENV}
                   ARGS ${ARG_ARGS} LAUNCHER ${ARG_LAUNCHER} ${machine})
endfunction()

# qor_add_test_run(name PROGRAM target LABEL label... [ARGS ...] [ENV ...] [RUN_SERIAL] [MACHINE_STATE])
#   A further ctest entry that runs the test program target with ARGS (a
#   --gtest_filter, say), with the environment every test gets; RUN_SERIAL
#   keeps every other test from running beside it; MACHINE_STATE as for
#   qor_add_test. LAUNCHER: a command that runs the program (its path and
#   arguments follow, after the emulator when cross-compiling), such as a
#   test server around it.
function(qor_add_test_run name)
  cmake_parse_arguments(ARG "RUN_SERIAL;MACHINE_STATE" "PROGRAM;TIMEOUT" "LABEL;ENV;ARGS;LAUNCHER" ${ARGN})
  if(NOT QOR_BUILD_TESTS)
    return()
  endif()
  if(ARG_LAUNCHER)
    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${ARG_PROGRAM}>
             --gtest_brief=1 ${ARG_ARGS})
  else()
    add_test(NAME ${name} COMMAND ${ARG_PROGRAM} --gtest_brief=1 ${ARG_ARGS})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(env "TZ=Europe/Berlin;LANG=C.UTF-8;LC_ALL=C.UTF-8")
  if(QOR_SANITIZE)
    list(APPEND env "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1" "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  endif()
  if(QOR_TSAN)
    list(APPEND env "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1")
  endif()
  if(QOR_WINDOWS)
    # WinINet under Wine follows the Linux http_proxy; tests talk to servers
    # of their own on this machine, never through a proxy.
    list(APPEND env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "no_proxy=127.0.0.1,localhost")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "${env};${ARG_ENV}")
  if(ARG_RUN_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
  if(ARG_MACHINE_STATE AND QOR_WINDOWS)
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK wineprefix-machine-state)
  endif()
endfunction()

# qor_add_program_resources(<target> PROGRAM <program> RC <file.rc> IMAGES <file>...)
#   Windows only. resources/<program>/draw_images.py draws the IMAGES into
#   <this build folder>/images at build time (target <target>_images), and
#   resources/<program>/<file.rc> is compiled into the object library
#   <target>, which finds the images, its resource.h and the generated
#   resources/<program>/strings.rc through its include path. The .rc is
#   compiled without the C++ options (windres takes no -Wall). Link
#   $<TARGET_OBJECTS:<target>> into the program and its GUI tests.
function(qor_add_program_resources target)
  cmake_parse_arguments(ARG "" "PROGRAM;RC" "IMAGES" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(source ${PROJECT_SOURCE_DIR}/resources/${ARG_PROGRAM})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/images)
  list(TRANSFORM ARG_IMAGES PREPEND ${dir}/ OUTPUT_VARIABLE images)
  add_custom_command(OUTPUT ${images}
                     COMMAND Python3::Interpreter ${source}/draw_images.py ${dir}
                     DEPENDS ${source}/draw_images.py ${PROJECT_SOURCE_DIR}/resources/imaging.py
                     COMMENT "Drawing the icons and bitmaps of resources/${ARG_PROGRAM}")
  add_custom_target(${target}_images DEPENDS ${images})
  add_library(${target} OBJECT ${source}/${ARG_RC})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${dir})
  set_source_files_properties(${source}/${ARG_RC} PROPERTIES OBJECT_DEPENDS
      "${images};${source}/resource.h;${PROJECT_BINARY_DIR}/resources/${ARG_PROGRAM}/strings.rc")
  add_dependencies(${target} ${target}_images)
endfunction()
