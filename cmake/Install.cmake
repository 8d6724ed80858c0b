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

# The programs' private modules (shared objects loaded when first used, see
# platform/modules/PrivateModule.h):
#
#   quillon_install_private_module(<module target>)
#
# installs the module into the private folder, where the loader looks for it from the installed
# programs, and lists it in the global property QUILLON_PRIVATE_MODULES.
#
#   quillon_private_modules_beside(<executable target>)
#
# keeps a copy of every module listed so far beside the executable in the build tree (the
# program's own folder is the first place the loader looks), refreshed whenever a module is
# rebuilt. Call it after the modules are defined.
#
# The private folder is <libdir>/<multiarch>/quillon where the platform has a multiarch name
# (Debian: /usr/lib/x86_64-linux-gnu/quillon), else <libdir>/quillon. The loader finds it from
# the installed program's folder through the relative path QUILLON_PRIVATE_MODULE_FROM_BINDIR.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "${CMAKE_LIBRARY_ARCHITECTURE}")
  set(QUILLON_PRIVATE_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE}/quillon)
else()
  set(QUILLON_PRIVATE_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/quillon)
endif()
# The modules' file names: lib<target>.so, lib<target>.dll on Windows.
if(WIN32)
  set(QUILLON_PRIVATE_MODULE_SUFFIX .dll)
else()
  set(QUILLON_PRIVATE_MODULE_SUFFIX .so)
endif()
file(RELATIVE_PATH QUILLON_PRIVATE_MODULE_FROM_BINDIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${QUILLON_PRIVATE_MODULE_DIR})

function(quillon_install_private_module target)
  set_target_properties(${target} PROPERTIES PREFIX "lib" SUFFIX ${QUILLON_PRIVATE_MODULE_SUFFIX}
                        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/modules)
  if(NOT WIN32)
    # A module names the C library even where it calls nothing of it directly (the compiler's
    # default --as-needed would drop it, which lintian rejects as a library not linked
    # against libc); the rest stays as needed.
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION ${QUILLON_PRIVATE_MODULE_DIR})
  set_property(GLOBAL APPEND PROPERTY QUILLON_PRIVATE_MODULES ${target})
endfunction()

# A private helper program (run by the programs, never by hand) goes into the same folder:
#
#   quillon_install_private_program(<executable target>)
#
# and is listed in QUILLON_PRIVATE_PROGRAMS, so that quillon_private_modules_beside copies it
# too.
function(quillon_install_private_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/modules)
  install(TARGETS ${target} RUNTIME DESTINATION ${QUILLON_PRIVATE_MODULE_DIR})
  set_property(GLOBAL APPEND PROPERTY QUILLON_PRIVATE_PROGRAMS ${target})
endfunction()

function(quillon_private_modules_beside target)
  get_property(modules GLOBAL PROPERTY QUILLON_PRIVATE_MODULES)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    set(dir ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(copies "")
  get_property(programs GLOBAL PROPERTY QUILLON_PRIVATE_PROGRAMS)
  foreach(module IN LISTS modules programs)
    if(module IN_LIST programs)
      set(copy ${dir}/${module}${CMAKE_EXECUTABLE_SUFFIX})
    else()
      set(copy ${dir}/lib${module}${QUILLON_PRIVATE_MODULE_SUFFIX})
    endif()
    add_custom_command(
      OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${module}> ${copy}
      DEPENDS ${module}
      COMMENT "Placing ${module} beside ${target}"
      VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  if(copies)
    add_custom_target(${target}_private_modules DEPENDS ${copies})
    add_dependencies(${target} ${target}_private_modules)
  endif()
endfunction()
