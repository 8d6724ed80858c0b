# GoogleTest's and GoogleMock's headers take about three seconds to parse, as long as many a
# test file itself: every test program shares one precompiled copy of them (and of the
# standard headers most tests use), made once per build. A precompiled header is only used
# with the options it was made with; the compiler says so (-Winvalid-pch), which fails a
# build with warnings as errors. Qt's targets are compiled as position-independent code, so
# every test is, to share one copy.
set(QUILLON_TEST_HEADERS
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <atomic> <chrono> <cstdint> <filesystem> <fstream> <functional> <map>
    <memory> <mutex> <optional> <random> <sstream> <string> <thread> <vector>)

function(quillon_use_test_headers target)
  if(NOT TARGET quillon_test_headers)
    set(source ${PROJECT_BINARY_DIR}/quillon_test_headers.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// The precompiled test headers are made for this file.\n")
    endif()
    add_library(quillon_test_headers OBJECT ${source})
    target_link_libraries(quillon_test_headers PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(quillon_test_headers PRIVATE ${QUILLON_TEST_HEADERS})
    if(NOT WIN32)
      target_compile_options(quillon_test_headers PRIVATE -fPIC)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM quillon_test_headers)
  if(NOT WIN32)
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # With the standard headers precompiled, GCC 12 inlines std::string's constructors and
    # operator+ differently in tests, and then warns of copies out of bounds, overlapping,
    # overflowing or over-reading that do not happen. The programs keep those warnings.
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-restrict
                                             -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# quillon_add_gtest(<target> LABELS <label>... SOURCES <file>... LIBS <lib>... [ENV <VAR=value>...])
#
# One GoogleTest executable whose cases are registered with ctest one by one, carrying the
# given labels (unit, ui, x11, e2e, monitor, ...). Each label also collects the target
# into a build target "tests_<label>", so a sanitizer build can compile just what it runs.
function(quillon_add_gtest target)
  cmake_parse_arguments(ARG "" "" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  quillon_use_test_headers(${target})
  if(CMAKE_CROSSCOMPILING)
    # One ctest entry per executable: listing the cases first would start each program once
    # more under the emulator.
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}")
    if("wine" IN_LIST ARG_LABELS)
      # They move the one pointer and the foreground of Wine's desktop.
      set_tests_properties(${target} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(ARG_ENV)
      set_tests_properties(${target} PROPERTIES ENVIRONMENT "${ARG_ENV}")
    endif()
    foreach(label IN LISTS ARG_LABELS)
      set_property(GLOBAL APPEND PROPERTY QUILLON_TESTS_${label} ${target})
    endforeach()
    return()
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_LIST ${target}_TESTS)
  # Labels and environment are applied by a script that ctest reads after the discovered
  # tests: passed through gtest_discover_tests, a list of several values is flattened into
  # separate words.
  set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  set(env_line "")
  if(ARG_ENV)
    set(env_line "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${ARG_ENV}\")\n")
  endif()
  file(WRITE ${label_script}
       "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n${env_line}endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
  foreach(label IN LISTS ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY QUILLON_TESTS_${label} ${target})
  endforeach()
endfunction()

# Creates tests_<label> for every label used so far. Called once, at the end of the top level.
function(quillon_make_test_targets)
  foreach(label unit ui x11 e2e monitor wine)
    get_property(targets GLOBAL PROPERTY QUILLON_TESTS_${label})
    add_custom_target(tests_${label})
    if(targets)
      add_dependencies(tests_${label} ${targets})
    endif()
  endforeach()
endfunction()
