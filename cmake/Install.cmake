# Install rules. Every user program adds itself with one line in its own CMakeLists.txt:
#
#   quillon_install_program(<target> "<what it is, for the manual page's NAME line>")
#
# which installs it into bin/ and, where help2man is there, builds its manual page from its
# --help and --version at build time and installs that too. The programs are also listed in
# the global property QUILLON_PROGRAMS, so that the tests of the common options reach every
# one of them.
include(GNUInstallDirs)
find_program(QUILLON_HELP2MAN help2man)
find_program(QUILLON_GZIP gzip)

function(quillon_install_program target description)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY QUILLON_PROGRAMS ${target})
  if(NOT QUILLON_HELP2MAN OR NOT QUILLON_GZIP OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(man ${PROJECT_BINARY_DIR}/man/${target}.1)
  # The program runs without a display here: --help and --version never need one.
  add_custom_command(
    OUTPUT ${man}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            ${QUILLON_HELP2MAN} --no-info --section=1 --name=${description}
            --output=${man} $<TARGET_FILE:${target}>
    COMMAND ${QUILLON_GZIP} -9nf ${man}
    DEPENDS ${target}
    COMMENT "Writing the manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_manpage ALL DEPENDS ${man}.gz)
  install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
