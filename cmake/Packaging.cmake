# A Debian package made by CPack: `cpack -G DEB` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr (scripts/package does both, with Debian's
# hardening flags).
set(CPACK_PACKAGE_NAME pupitre)
set(CPACK_PACKAGE_VENDOR "The Pupitre developers")
set(CPACK_PACKAGE_CONTACT "The Pupitre developers <developers@pupitre.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control panel for a board of three lamps on a parallel port or GPIO")
set(CPACK_PACKAGE_DESCRIPTION
    "Pupitre shows three round lamps, red, yellow and green, of which one is lit at\n\
a time, and moves the light round them on a precise timer, writing each lamp's\n\
byte to the data register of the parallel port (0x378) through the kernel's\n\
ppdev interface, or to GPIO lines (a Raspberry Pi, another single-board\n\
computer or a USB GPIO bridge) through the kernel's GPIO character device.\n\
Direction and speed are set from the window. A virtual port prints the bytes\n\
on standard output for machines without either.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://pupitre.org/)
# The run-time dependencies are read off what the binary really links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's fonts, Qt's Wayland platform so that a Wayland session shows
# the window natively rather than through Xwayland, Qt's own translations so
# that the message box's button speaks the user's language too, and rtkit,
# which gives the step clock real-time scheduling on a busy machine.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland, qt6-translations-l10n, rtkit")
set(CPACK_STRIP_FILES ON)

# Stripping leaves the compilers' version notes in .comment; Debian's own
# packages drop them, as they say nothing about the program.
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pupitre\"
                    COMMAND_ERROR_IS_FATAL ANY)
endif()")
include(CPack)
