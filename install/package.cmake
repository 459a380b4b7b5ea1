# The Debian package: cpack -G DEB in the build folder makes gantrix_<version>_<arch>.deb from the
# install rules, with the shared libraries' packages found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gantrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${GANTRIX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "perform computer-animated puppets live")
# Debian shows the description in lines of at most 80 characters: it is written so.
set(CPACK_PACKAGE_DESCRIPTION
  "Gantrix, the controller, links every controllable part of the puppets on a
stage to a joystick, the keyboard or a MIDI controller and sends their
readings to the renderer every 10 ms. ToblinsFileManager edits the puppet
mappings, stage scenes and performances it uses.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET gantrix)
  # The window toolkit loads its display plugins at run time, out of dpkg-shlibdeps' sight.
  # The preview draws with OpenGL, Mesa's software renderer on a machine without a graphics card.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libgl1-mesa-dri")
endif()
include(CPack)
