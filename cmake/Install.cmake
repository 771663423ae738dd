# The installed layout: the two programs, the recorder's module and the
# units' helper, the assets and the demo voice, the user units, an autostart
# entry, the manual pages and the documents Debian asks for; and a Debian
# package of the same layout (cpack -G DEB).
include(GNUInstallDirs)

install(TARGETS quorin quorin-imageserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quorin-record LIBRARY DESTINATION ${QUORIN_PRIVATE_LIBDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/dist/service-step DESTINATION ${QUORIN_PRIVATE_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quorin/data
        PATTERN "memory.wav" EXCLUDE PATTERN "theStrings.ini" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/examples/voice.wav DESTINATION ${CMAKE_INSTALL_DATADIR}/quorin/examples)
install(FILES ${CMAKE_SOURCE_DIR}/dist/prometheus-quorin.yml DESTINATION ${CMAKE_INSTALL_DATADIR}/quorin)

# Manual pages and the changelog compressed as Debian's tools do it: best
# compression, no name or time in the header, so every build is the same.
set(QUORIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quorin)
set(compressed "")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
foreach(source quorin.1 quorin-imageserver.1 changelog)
  set(packed ${CMAKE_BINARY_DIR}/dist/${source}.gz)
  add_custom_command(OUTPUT ${packed}
                     COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" gzip ${CMAKE_SOURCE_DIR}/dist/${source} ${packed}
                     DEPENDS ${CMAKE_SOURCE_DIR}/dist/${source} VERBATIM)
  list(APPEND compressed ${packed})
endforeach()
add_custom_target(quorin-documents ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/dist/quorin.1.gz ${CMAKE_BINARY_DIR}/dist/quorin-imageserver.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz DESTINATION ${QUORIN_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/dist/theStrings.ini ${CMAKE_SOURCE_DIR}/dist/options
        DESTINATION ${QUORIN_DOC_DIR}/examples)

# The units and the autostart entry name the programs by their full path,
# which is known only when installing (cmake --install --prefix P, or the
# package's /usr): they are written then, each install into a folder of its
# own, so that two installs at once (a test's prefix, the package) never
# swap their files.
install(CODE "
  set(QUORIN_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(QUORIN_STEPS \"\${CMAKE_INSTALL_PREFIX}/${QUORIN_PRIVATE_LIBDIR}/service-step\")
  string(MD5 made \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(made \"${CMAKE_BINARY_DIR}/dist/\${made}\")
  foreach(name quorin.service quorin-imageserver.service quorin.desktop)
    configure_file(\"${CMAKE_SOURCE_DIR}/dist/\${name}.in\" \"\${made}/\${name}\" @ONLY)
  endforeach()
  file(INSTALL \"\${made}/quorin.service\" \"\${made}/quorin-imageserver.service\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
  # Opt-in, as the service is: copied to ~/.config/autostart/ (one user) or
  # /etc/xdg/autostart/ (every user) where no systemd user session runs.
  file(INSTALL \"\${made}/quorin.desktop\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/quorin/autostart\")
  file(REMOVE_RECURSE \"\${made}\")
")

set(CPACK_PACKAGE_NAME quorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorin developers")
# Who answers for the package: a venue's own build names its technician.
set(QUORIN_PACKAGE_CONTACT "The Quorin developers <quorin@example.org>" CACHE STRING
    "The Debian package's Maintainer: a name and a reachable mail address")
set(CPACK_PACKAGE_CONTACT "${QUORIN_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audiovisual installation: a tree grows from a visitor's voice")
set(CPACK_PACKAGE_DESCRIPTION "A visitor speaks into a microphone in front of a screen; a tree grows
from the voice, replays it and dissolves into light. Pictures from an image
server (included) sink down the screen. Runs as a sandboxed systemd user
service with a watchdog; records a run as a video where FFmpeg's libraries
are installed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries are worked out when packaging (cmake/PackageDepends.cmake):
# the programs' make Depends, the recorder's (FFmpeg) only Recommends, since
# the piece runs without them and only --record needs them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_QUORIN_RECOMMENDS "pulseaudio | pipewire-pulse")
set(CPACK_QUORIN_BINARIES ${CMAKE_BINARY_DIR}/package-binaries.cmake)
set(CPACK_QUORIN_CROSS ${CMAKE_CROSSCOMPILING})
file(GENERATE OUTPUT ${CPACK_QUORIN_BINARIES}
     CONTENT "set(programs \"$<TARGET_FILE:quorin>\" \"$<TARGET_FILE:quorin-imageserver>\")
set(module \"$<TARGET_FILE:quorin-record>\")\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageDepends.cmake)
# A cross-built package is for the target's architecture, which the
# toolchain file names, and dpkg-shlibdeps knows only this machine's
# libraries: its dependencies come in QUORIN_DEB_DEPENDS (tools/arm64.sh
# works them out from the sysroot's packages).
if(CMAKE_CROSSCOMPILING)
  set(QUORIN_DEB_DEPENDS "" CACHE STRING "The Depends field of a cross-built package")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORIN_DEB_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QUORIN_DEB_DEPENDS}")
endif()
include(CPack)

# The package test needs Debian's packaging tools.
find_program(QUORIN_DPKG_DEB dpkg-deb)
if(QUORIN_TESTS AND QUORIN_DPKG_DEB)
  add_test(NAME system.package_deb
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/system/package/deb.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(system.package_deb PROPERTIES LABELS system TIMEOUT 600)
  # The package installed on a fresh Debian 12 root (mmdebstrap, as root);
  # a venue's package is the plain build's.
  if(NOT QUORIN_SANITIZE)
    add_test(NAME system.package_fresh_root
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/system/package/fresh_root.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    set_tests_properties(system.package_fresh_root PROPERTIES LABELS system TIMEOUT 900 SKIP_RETURN_CODE 77)
  endif()
endif()
