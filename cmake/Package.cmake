# Desktop integration (menu entries, icons, AppStream metainfo), the Debian documentation
# files, and the Debian package that CPack builds from the install rules (scripts/package).
string(TIMESTAMP QUILLON_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QUILLON_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

install(FILES ${packaging}/com.quillon_poker.Quillon.desktop
              ${packaging}/com.quillon_poker.QuillonTable.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/com.quillon_poker.Quillon.metainfo.xml
               ${packaging_out}/com.quillon_poker.Quillon.metainfo.xml @ONLY)
install(FILES ${packaging_out}/com.quillon_poker.Quillon.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons in the hicolor theme at the sizes they are drawn in: the assistant's 32 x 32 picture,
# and the practice table's 56 x 56 emblem centred on the theme's 64 x 64 size.
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/128.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
        RENAME com.quillon_poker.Quillon.png)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(table_icon ${packaging_out}/com.quillon_poker.QuillonTable.png)
add_custom_command(
  OUTPUT ${table_icon}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/pam_to_png.py
          ${PROJECT_SOURCE_DIR}/sim/art/emblem.pam ${table_icon} 64
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/pam_to_png.py ${PROJECT_SOURCE_DIR}/sim/art/emblem.pam
  COMMENT "Making the practice table's icon"
  VERBATIM)
add_custom_target(quillon_table_icon ALL DEPENDS ${table_icon})
install(FILES ${table_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# Debian wants its copyright file and a compressed changelog in the package's doc folder. A
# version with a hyphen (one from git describe, "0.1-166-gabc1234") reads to Debian as an
# upstream version and a package revision, and such a package's changelog is
# changelog.Debian.gz; a plain version's is changelog.gz.
if(QUILLON_VERSION_STRING MATCHES "-")
  set(changelog_name changelog.Debian)
else()
  set(changelog_name changelog)
endif()
configure_file(${packaging}/changelog.in ${packaging_out}/${changelog_name} @ONLY)
add_custom_command(
  OUTPUT ${packaging_out}/${changelog_name}.gz
  COMMAND gzip -9nkf ${packaging_out}/${changelog_name}
  DEPENDS ${packaging_out}/${changelog_name}
  VERBATIM)
add_custom_target(quillon_changelog ALL DEPENDS ${packaging_out}/${changelog_name}.gz)
install(FILES ${packaging}/copyright ${packaging_out}/${changelog_name}.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillon)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${QUILLON_VERSION_STRING})
set(CPACK_PACKAGE_VENDOR "The Quillon developers")
set(CPACK_PACKAGE_CONTACT "The Quillon developers <support@quillon-poker.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hold advice and autoplay for joker-wild video poker")
# CPack puts the summary first and indents these lines; an empty line separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
    "Quillon finds a joker-wild video poker game on the X desktop, reads its
screen and shows which cards to hold. It can also play on its own.

The package holds seven programs: the assistant (quillon), a practice
table to play on (quillon-table) and five command-line tools: quillon-hold
tells the holds for hands written as text, quillon-watch prints what the
assistant reads from the game, quillon-play plays it without the window,
quillon-calibrate teaches Quillon the pictures of another skin, and
quillon-history shows the hand history the programs record.")
# Not "games": Debian keeps that section for programs in /usr/games, and these are tools
# installed in /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quillon-poker.com/")
# The shared libraries the programs need, worked out from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform, for the assistant's window on a Wayland session (on X11, and through
# Xwayland, it runs without it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT deb_arch)
  set(deb_arch amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
set(CPACK_DEBIAN_FILE_NAME quillon_${QUILLON_VERSION_STRING}_${deb_arch}.deb)
include(CPack)
