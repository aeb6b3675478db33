# The Debian package: `cpack -G DEB` in a build folder (scripts/package does it from the
# release build). The run-time libraries come from dpkg-shlibdeps; the readout face and
# the X11 platform it starts on are named here.
set(CPACK_PACKAGE_NAME kadenzo)
set(CPACK_PACKAGE_VENDOR "Kadenzo")
set(CPACK_PACKAGE_CONTACT "${KADENZO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 79 characters: the control file indents each by one.
set(CPACK_PACKAGE_DESCRIPTION
    "Kadenzo drives a programmable bench DC power supply over a serial port\n"
    "and plays voltage and current-limit sequences on it: a table of steps\n"
    "(volts, current limit, comment) run automatically or by hand, with two\n"
    "red seven-segment readouts. Includes kadenzo-run, which plays a sequence\n"
    "from the command line for test rigs and scripts, and kadenzo-psu-sim,\n"
    "a simulated supply for trying it without one.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dseg")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")

# The programs find their libraries where the system keeps them: no RUNPATH in what is
# installed (Qt's project set-up would give them $ORIGIN:$ORIGIN/../lib).
set_target_properties(kadenzo kadenzo-run kadenzo-psu-sim PROPERTIES INSTALL_RPATH "")
include(CPack)
