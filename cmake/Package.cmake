# The Debian package, made by CPack from the install rules of the tree
# (scripts/package.sh builds it with -DCMAKE_INSTALL_PREFIX=/usr). The
# version is the project's.
set(ORVIK_DEB_DIR ${PROJECT_SOURCE_DIR}/resources/debian)

# Files Debian policy wants in every package: the machine-readable copyright
# and a compressed changelog.
set(orvik_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${orvik_changelog}
  COMMAND gzip -9nc ${ORVIK_DEB_DIR}/changelog > ${orvik_changelog}
  DEPENDS ${ORVIK_DEB_DIR}/changelog VERBATIM)
add_custom_target(orvik_changelog ALL DEPENDS ${orvik_changelog})
install(FILES ${ORVIK_DEB_DIR}/copyright ${orvik_changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvik-ping)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvik-ping)
set(CPACK_PACKAGE_VENDOR "Telmar")
set(CPACK_PACKAGE_CONTACT "Orvik Ping developers <orvik-ping@telmar.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "network diagnostics workbench")
set(CPACK_PACKAGE_DESCRIPTION
"Orvik Ping pings, traces routes, scans ports, looks up names and WHOIS
records and monitors hosts over time, with charts, reports and a map of
where the hops are. It also runs from the command line and as a metrics
exporter for Prometheus.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://telmar.org/orvik-ping")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the map's script
# library, the X11/Wayland platform plugins, SQLite for the stores, the SVG
# icon engine, and setcap for the maintainer script.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libjs-leaflet, qt6-qpa-plugins, qt6-wayland, libqt6sql6-sqlite, libqt6svg6, libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${ORVIK_DEB_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
