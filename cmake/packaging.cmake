# Installing and packaging: zykeapp and zykeread (installed where their targets are made), their
# manual pages, and a Debian package of them all made by CPack (`cpack -G DEB` in the build tree).
include(GNUInstallDirs)

# The manual pages carry the project's version and are installed compressed, as Debian has them.
find_program(ZYKE_GZIP gzip REQUIRED)
set(zyke_man_pages)
foreach(page zykeapp.1 zykeread.1)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
    add_custom_command(
        OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
        COMMAND ${ZYKE_GZIP} -9 -n -f -k ${page}
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/man
        DEPENDS ${PROJECT_BINARY_DIR}/man/${page}
        COMMENT "Compressing the manual page ${page}"
        VERBATIM)
    list(APPEND zyke_man_pages ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${zyke_man_pages})
install(FILES ${zyke_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zykeapp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZyKE Productions")
set(CPACK_PACKAGE_CONTACT "ZyKE Productions")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ZyKE Productions membership application")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # zykeapp_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ZyKE Productions")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link (libc, libtinfo, the C++ runtime), as dpkg-shlibdeps
# finds them; it comes with dpkg-dev.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Under the summary line, which CPack puts first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zykeapp is the membership application of ZyKE Productions, an art group of
the bulletin-board era, run full-screen in a terminal as the PC colour text
display of its time. It takes an applicant's answers on an 80x50 form and
stores them as one 438-byte record in a file zyke_app.* in the current
directory, for upload to the group's board.
.
zykeread shows the answers in such records as the applicant meant them, byte
for byte, as JSON or as CSV.")

include(CPack)
