# Installing and packaging: zykeapp and zykeread (installed where their targets are made), their
# manual pages, the guides with the deploy files as examples, the licence and the changelog, and a
# Debian package of them all made by CPack (`cpack -G DEB` in the build tree).
include(GNUInstallDirs)
find_program(ZYKE_GZIP gzip REQUIRED)

# The manual pages and the changelog carry the version written out, so that `man
# docs/man/zykeapp.1` in a checkout shows it too; a release changes the version in all three
# places, and configuring fails until it has.
function(zyke_check_version file line_pattern)
    file(STRINGS ${file} lines REGEX "${line_pattern}" LIMIT_COUNT 1)
    if(NOT lines MATCHES "${line_pattern}" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "${file} gives version '${CMAKE_MATCH_1}', the project is ${PROJECT_VERSION}")
    endif()
endfunction()
zyke_check_version(${PROJECT_SOURCE_DIR}/docs/man/zykeapp.1 "^\\.TH [A-Z]+ 1 [-0-9]+ \"zykeapp ([^\"]*)\"")
zyke_check_version(${PROJECT_SOURCE_DIR}/docs/man/zykeread.1 "^\\.TH [A-Z]+ 1 [-0-9]+ \"zykeapp ([^\"]*)\"")
zyke_check_version(${PROJECT_SOURCE_DIR}/cmake/debian-changelog "^zykeapp \\(([^)]*)\\) ")

# Debian keeps manual pages and changelogs compressed: gzip -9 -n (no name or time inside, so
# that the same source gives the same package).
set(zyke_compressed)
function(zyke_gzip source output)
    get_filename_component(folder ${output} DIRECTORY)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${ZYKE_GZIP} -9 -n -c ${source} > ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${source}"
        VERBATIM)
    set(zyke_compressed ${zyke_compressed} ${output} PARENT_SCOPE)
endfunction()

foreach(page zykeapp.1 zykeread.1)
    zyke_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(zyke_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/zykeapp)
zyke_gzip(${PROJECT_SOURCE_DIR}/cmake/debian-changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${zyke_doc})

# The licence as Debian's machine-readable copyright file, its text indented under the header.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zykeapp
Upstream-Contact: ZyKE Productions <sysop@board.example>

Files: *
Copyright: 2026-2027 ZyKE Productions
License: Expat
")
foreach(line IN LISTS licence_lines)
    if(line STREQUAL "")
        string(APPEND copyright " .\n")
    else()
        string(APPEND copyright " ${line}\n")
    endif()
endforeach()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/doc/copyright CONTENT "${copyright}")
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright DESTINATION ${zyke_doc})

# The guides, and the files they install as examples, unchanged (the guides say where each goes
# and with what owner and mode).
install(FILES ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/docs/ssh.md ${PROJECT_SOURCE_DIR}/docs/web.md
              ${PROJECT_SOURCE_DIR}/docs/door.md DESTINATION ${zyke_doc})
install(FILES ${PROJECT_SOURCE_DIR}/docs/screens/web-form.png DESTINATION ${zyke_doc}/screens)
file(GLOB zyke_deploy_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/deploy/*)
install(FILES ${zyke_deploy_files} DESTINATION ${zyke_doc}/examples)

add_custom_target(package_files ALL DEPENDS ${zyke_compressed})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zykeapp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZyKE Productions")
set(CPACK_PACKAGE_CONTACT "ZyKE Productions <sysop@board.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ZyKE Productions membership application")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # zykeapp_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ZyKE Productions <sysop@board.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link (libc, libtinfo, the C++ runtime), as dpkg-shlibdeps
# finds them; it comes with dpkg-dev.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_checks.cmake)
# Under the summary line, which CPack puts first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zykeapp is the membership application of ZyKE Productions, an art group of
the bulletin-board era, run full-screen in a terminal as the PC colour text
display of its time. It takes an applicant's answers on an 80x50 form and
stores them as one 438-byte record in a file zyke_app.* in the current
directory, for upload to the group's board.
.
zykeread shows the answers in such records as the applicant meant them, byte
for byte, as JSON or as CSV.
.
The guides for offering it over SSH, on a web page and as a board's door are
in /usr/share/doc/zykeapp, with the files they install as examples.")

include(CPack)
