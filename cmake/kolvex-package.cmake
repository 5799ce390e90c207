# The Debian package of the 64-bit build: `cpack -G DEB` in build/x64 makes
# kolvex5i_<version>_amd64.deb from the install rules. Its dependencies are
# found by dpkg-shlibdeps from the programs' shared libraries (the C and C++
# run-time libraries, zlib for the companions), never written by hand.

set(KOLVEX_PACKAGE_CONTACT "Kolvex5I maintainers <maintainers@kolvex5i.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME kolvex5i)
set(CPACK_PACKAGE_VENDOR "Kolvex5I")
set(CPACK_PACKAGE_CONTACT "${KOLVEX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "contaminant plume from a decaying patch source (analytical 3-D transport)")
set(CPACK_PACKAGE_DESCRIPTION
    "kolvex5i64 reads a text input deck and computes the concentration of a\n"
    "dissolved contaminant downstream of a rectangular patch source whose\n"
    "strength decays in time: an analytical 3-D transport solution (advection,\n"
    "dispersion, retardation, first-order decay) evaluated by Gauss-Legendre\n"
    "quadrature. It writes a listing, breakthrough curves, grid description\n"
    "files and concentration distributions as text and binary layer records.\n"
    "kolvex5i-plot draws a finished job as SVG pictures.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Installed programs are stripped in the package, as Debian has them.
set(CPACK_STRIP_FILES ON)
include(CPack)
