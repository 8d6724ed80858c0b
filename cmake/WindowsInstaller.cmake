# The Windows installer, quillon-setup-<version>.exe, built by makensis (Debian's nsis) with
# the Windows programs: every installed program (the QUILLON_PROGRAMS property), the private
# helpers the programs run (QUILLON_PRIVATE_PROGRAMS), beside them in the same folder where they
# are looked for first, and the practice table. Included last, once every program has listed
# itself.
#
# QUILLON_WINDOWS_INSTALLER=OFF (an option of the top level) builds the programs without
# it where makensis is missing.
if(NOT QUILLON_WINDOWS_INSTALLER)
  return()
endif()
find_program(QUILLON_MAKENSIS makensis)
if(NOT QUILLON_MAKENSIS)
  message(FATAL_ERROR "makensis not found: install Debian's nsis package (scripts/setup does), "
                      "or configure with -DQUILLON_WINDOWS_INSTALLER=OFF")
endif()

get_property(installed GLOBAL PROPERTY QUILLON_PROGRAMS)
get_property(private_programs GLOBAL PROPERTY QUILLON_PRIVATE_PROGRAMS)
list(APPEND installed ${private_programs} quillon-table)
list(REMOVE_DUPLICATES installed)
list(SORT installed)

set(out ${PROJECT_BINARY_DIR}/installer)
set(files "")
set(deletes "")
set(program_files "")
foreach(program IN LISTS installed)
  string(APPEND files "File \"$<TARGET_FILE:${program}>\"\n")
  string(APPEND deletes "Delete \"$INSTDIR\\$<TARGET_FILE_NAME:${program}>\"\n")
  list(APPEND program_files $<TARGET_FILE:${program}>)
endforeach()
string(APPEND files "File \"/oname=LICENSE.txt\" \"${PROJECT_SOURCE_DIR}/LICENSE\"\n")
string(APPEND deletes "Delete \"$INSTDIR\\LICENSE.txt\"\n")

# The Start menu: the assistant where this build makes it, and the practice table.
set(shortcuts "")
set(unshortcuts "")
set(menu "$SMPROGRAMS\\Quillon")
if(TARGET quillon)
  string(APPEND shortcuts "CreateShortcut \"${menu}\\Quillon.lnk\" \"$INSTDIR\\quillon.exe\"\n")
  string(APPEND unshortcuts "Delete \"${menu}\\Quillon.lnk\"\n")
endif()
string(APPEND shortcuts
       "CreateShortcut \"${menu}\\Quillon practice table.lnk\" \"$INSTDIR\\quillon-table.exe\"\n")
string(APPEND unshortcuts "Delete \"${menu}\\Quillon practice table.lnk\"\n")
string(APPEND shortcuts
       "CreateShortcut \"${menu}\\Uninstall Quillon.lnk\" \"$INSTDIR\\Uninstall.exe\"\n")
string(APPEND unshortcuts "Delete \"${menu}\\Uninstall Quillon.lnk\"\n")

file(GENERATE OUTPUT ${out}/files.nsh CONTENT "${files}")
file(GENERATE OUTPUT ${out}/deletes.nsh CONTENT "${deletes}")
file(GENERATE OUTPUT ${out}/shortcuts.nsh CONTENT "${shortcuts}")
file(GENERATE OUTPUT ${out}/unshortcuts.nsh CONTENT "${unshortcuts}")
# The installed file names, one a line, for the installer's test.
set(names "")
foreach(program IN LISTS installed)
  string(APPEND names "$<TARGET_FILE_NAME:${program}>\n")
endforeach()
string(APPEND names "LICENSE.txt\n")
file(GENERATE OUTPUT ${out}/installed-files.txt CONTENT "${names}")

set(QUILLON_INSTALLER ${PROJECT_BINARY_DIR}/quillon-setup-${QUILLON_VERSION_STRING}.exe)
add_custom_command(
  OUTPUT ${QUILLON_INSTALLER}
  COMMAND ${QUILLON_MAKENSIS} -V2 -NOCD
          "-DVERSION=${QUILLON_VERSION_STRING}"
          "-DOUTFILE=${QUILLON_INSTALLER}"
          "-DFILES=${out}/files.nsh" "-DDELETES=${out}/deletes.nsh"
          "-DSHORTCUTS=${out}/shortcuts.nsh" "-DUNSHORTCUTS=${out}/unshortcuts.nsh"
          "-DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE"
          ${PROJECT_SOURCE_DIR}/packaging/windows/quillon.nsi
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/windows/quillon.nsi ${PROJECT_SOURCE_DIR}/LICENSE
          ${out}/files.nsh ${out}/deletes.nsh ${out}/shortcuts.nsh ${out}/unshortcuts.nsh
          ${program_files} ${installed}
  COMMENT "Making the Windows installer quillon-setup-${QUILLON_VERSION_STRING}.exe"
  VERBATIM)
add_custom_target(quillon_installer ALL DEPENDS ${QUILLON_INSTALLER})
