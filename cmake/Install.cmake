# The installed layout: the two programs, the assets and the demo voice, the
# user units, an autostart entry and the manual pages; and a Debian package of
# the same layout (cpack -G DEB).
include(GNUInstallDirs)

install(TARGETS quorin quorin-imageserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quorin/data
        PATTERN "memory.wav" EXCLUDE PATTERN "theStrings.ini" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/examples/voice.wav DESTINATION ${CMAKE_INSTALL_DATADIR}/quorin/examples)
install(FILES ${CMAKE_SOURCE_DIR}/dist/prometheus-quorin.yml DESTINATION ${CMAKE_INSTALL_DATADIR}/quorin)
install(FILES ${CMAKE_SOURCE_DIR}/dist/quorin.1 ${CMAKE_SOURCE_DIR}/dist/quorin-imageserver.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The units and the autostart entry name the programs by their full path,
# which is known only when installing (cmake --install --prefix P, or the
# package's /usr): they are written then, each install into a folder of its
# own, so that two installs at once (a test's prefix, the package) never
# swap their files.
install(CODE "
  set(QUORIN_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  string(MD5 made \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(made \"${CMAKE_BINARY_DIR}/dist/\${made}\")
  foreach(name quorin.service quorin-imageserver.service quorin.desktop)
    configure_file(\"${CMAKE_SOURCE_DIR}/dist/\${name}.in\" \"\${made}/\${name}\" @ONLY)
  endforeach()
  file(INSTALL \"\${made}/quorin.service\" \"\${made}/quorin-imageserver.service\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
  # Opt-in, as the service is: copied to ~/.config/autostart/ (one user) or
  # /etc/xdg/autostart/ (every user) where no systemd user session runs.
  file(INSTALL \"\${made}/quorin.desktop\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/quorin/autostart\")
  file(REMOVE_RECURSE \"\${made}\")
")

set(CPACK_PACKAGE_NAME quorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorin developers")
set(CPACK_PACKAGE_CONTACT "The Quorin developers <quorin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audiovisual installation: a tree grows from a visitor's voice")
set(CPACK_PACKAGE_DESCRIPTION
    "A visitor speaks into a microphone in front of a screen; a tree grows from the voice, replays it and dissolves into light. Pictures from an image server (included) sink down the screen. Runs as a systemd user service with a watchdog.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
# A cross-built package is for the target's architecture, which the
# toolchain file names, and dpkg-shlibdeps knows only this machine's
# libraries: its dependencies come in QUORIN_DEB_DEPENDS (tools/arm64.sh
# works them out from the sysroot's packages).
if(CMAKE_CROSSCOMPILING)
  set(QUORIN_DEB_DEPENDS "" CACHE STRING "The Depends field of a cross-built package")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORIN_DEB_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QUORIN_DEB_DEPENDS}")
endif()
include(CPack)

# The package test needs Debian's packaging tools.
find_program(QUORIN_DPKG_DEB dpkg-deb)
if(QUORIN_TESTS AND QUORIN_DPKG_DEB)
  add_test(NAME system.package_deb
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/system/package/deb.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(system.package_deb PROPERTIES LABELS system TIMEOUT 600)
endif()
