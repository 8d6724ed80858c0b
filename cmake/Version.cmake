# One version for everything the build makes: the programs' --version, the about box, the
# Debian package and its metadata. In a git clone it is what `git describe` says of the last
# release tag ("v0.3.0" gives "0.3.0-12-gabc1234", and "0.3.0" on the tag itself); a clone
# without a release tag counts from the first commit ("0.1-166-gabc1234"); anywhere else it
# is the project's version. A packager may give it outright: -DQUILLON_VERSION=...
#
# Sets QUILLON_VERSION and writes it to ${PROJECT_BINARY_DIR}/version.txt for scripts. A
# new commit makes CMake configure again, so the version follows the tree.
set(QUILLON_VERSION "" CACHE STRING "The version to build (empty: from git, else the project's)")
set(quillon_version "${QUILLON_VERSION}")

if(quillon_version STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_dir
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
  endif()
  if(GIT_FOUND AND git_status EQUAL 0 AND IS_DIRECTORY "${git_dir}")
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --match "v[0-9]*" --abbrev=7
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE described
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE described_status)
    if(described_status EQUAL 0 AND described MATCHES "^v([0-9].*)$")
      set(quillon_version "${CMAKE_MATCH_1}")
    else()
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commits
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE head
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(commits MATCHES "^[0-9]+$" AND head MATCHES "^[0-9a-f]+$")
        set(quillon_version "${PROJECT_VERSION}-${commits}-g${head}")
      endif()
    endif()
    # Configure again when HEAD moves (a commit, a checkout), so the version follows.
    foreach(file HEAD logs/HEAD)
      if(EXISTS "${git_dir}/${file}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/${file}")
      endif()
    endforeach()
  endif()
endif()
if(quillon_version STREQUAL "")
  set(quillon_version "${PROJECT_VERSION}")
endif()
if(NOT quillon_version MATCHES "^[0-9][0-9A-Za-z.+~-]*$")
  message(FATAL_ERROR "QUILLON_VERSION '${quillon_version}' is not a version: it must start "
                      "with a digit and hold only letters, digits and . + ~ -")
endif()
set(QUILLON_VERSION_STRING "${quillon_version}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/version.txt CONTENT "${QUILLON_VERSION_STRING}\n")
message(STATUS "Quillon version ${QUILLON_VERSION_STRING}")
