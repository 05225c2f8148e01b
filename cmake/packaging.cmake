# The Debian package of ov5setup and ov5pro, built by `make package` with
# CPack from the same install rules as `make install`. Library dependencies
# are found by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ov5setup)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ov5setup")
set(OV5_PACKAGE_MAINTAINER "ov5setup maintainers <maintainers@users.noreply.c-seed-49002505.example>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_PACKAGE_CONTACT ${OV5_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OV5_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "setup program for Orvanta 5.1 profiles (OV5.PRO)")
# The summary is the first line of the package's description; CPack indents
# the body and marks its empty lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ov5setup is the full-screen 80 x 25 setup program of the DOS database
Orvanta 5.1, brought back for any Linux terminal: it walks through the 73
defaults on six screens and writes them byte for byte to OV5.PRO.

ov5pro shows, checks and changes a profile from the command line, by the
setup program's own rules.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The rest of what Debian asks of a package: cmake/deb_finish.cmake.
set(CPACK_OV5_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_OV5_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_finish.cmake)
include(CPack)
