# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE). Without dpkg-shlibdeps,
# CPack would make a Debian package that names no dependencies at all (not even libc6 or
# libtinfo6), and say so in one line among its output: such a package is not made.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(ZYKE_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT ZYKE_DPKG_SHLIBDEPS)
        message(FATAL_ERROR "dpkg-shlibdeps is not installed (Debian's dpkg-dev): "
                            "without it the package would name none of the libraries it needs")
    endif()
endif()
