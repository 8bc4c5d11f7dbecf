# Debian package of the whole program: cpack -G DEB in the build folder.
#
# The program looks for its data in <prefix>/share/quillet, fixed at build time, so the
# package installs under the same prefix the build was configured with (use /usr).
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    message(STATUS "Packaging: CMAKE_INSTALL_PREFIX is ${CMAKE_INSTALL_PREFIX}; "
                   "configure with -DCMAKE_INSTALL_PREFIX=/usr for a Debian package")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillet developers")
set(CPACK_PACKAGE_CONTACT "The Quillet developers <packages@quillet.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quillet.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ticket editor and serial link for the K4750 ticket printer")
# Debian wraps the long description at 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Quillet prepares the tickets of the K4750 ticket printer: a rich-text ticket\n"
    "editor whose printer codes are coloured tokens, numbered tickets collected in a\n"
    "ticket block and assigned to the printer's keys, K4T ticket files and K4B block\n"
    "files, download and upload of blocks over a serial port, and a terminal for the\n"
    "raw traffic.\n"
    "The package also holds quillet-cli, the same core on the command line, and\n"
    "k4750-sim, a printer simulator on a pseudo-terminal.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian packages ship stripped programs.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt libraries (and through them everything else) are found by dpkg-shlibdeps; the
# platform plugins come with libqt6gui6. Plugins are loaded, not linked, so the SVG one (the
# scalable icon) is named here: Debian 12 ships it in libqt6svg6, later releases apart. Qt
# finds the PNG icons only through the hicolor theme's index.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-svg-plugins | libqt6svg6, hicolor-icon-theme")
# The MIME database must know K4B and K4T files for a double click to open them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")

include(CPack)
