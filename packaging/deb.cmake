# The Debian package: cpack -G DEB in the build folder makes sumbra_VERSION_ARCH.deb.
# The library dependencies come from dpkg-shlibdeps; the font the windows are drawn in and
# the Qt translations of the standard dialogs are named here.
set(CPACK_PACKAGE_NAME sumbra)
set(CPACK_PACKAGE_VENDOR "Sumbra developers")
# Whoever builds a package for others names themselves here; the default address is one of
# the reserved .invalid domain, so it can never reach a stranger.
set(SUMBRA_PACKAGE_MAINTAINER "Sumbra developers <maintainers@sumbra.invalid>"
    CACHE STRING "Maintainer field of the Debian package and its changelog")
set(CPACK_PACKAGE_CONTACT "${SUMBRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file copy and update tool with Shift-JIS command scripts")
set(CPACK_PACKAGE_DESCRIPTION
    "Sumbra copies, updates, adds, moves and deletes files between a source and a\n\
destination folder, runs Shift-JIS command scripts with a check pass before\n\
the run, lists folders and shows every result in a table. It keeps the Windows\n\
file rules the scripts rely on: drive letters mapped to folders, names without\n\
regard to case and DOS attributes. sumbra is the desktop program, sumbra-cli\n\
runs the same scripts without a window.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

# Every Debian package carries its copyright file and changelog under share/doc.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${doc_dir})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(sumbra_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${doc_dir})

include(CPack)
