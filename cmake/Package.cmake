# The Debian package: cmake --build build --target package (or scripts/package) makes
# build/zorvik-astrology-dictionary_<version>_<arch>.deb from the install rules, under /usr, with
# the run-time dependencies read from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZORVIK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Zorvik Astrology Dictionary maintainers <maintainers@zorvik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dictionary of Western and Vedic astrology terms")
set(CPACK_PACKAGE_DESCRIPTION
    "Zorvik Astrology Dictionary lists the terms of Western and Vedic\n"
    "astrology, narrows the list with an exact or a wildcard search, and\n"
    "shows a term's definition page in its browser pane. Update files add\n"
    "new terms to the dictionary.\n"
    "\n"
    "The package also holds zorvik-dict, a command-line tool over the same\n"
    "dictionary for looking up terms, exporting them as CSV and merging\n"
    "update files.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.zorvik.example/software/astrology-dictionary.html)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Web addresses open in the user's browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# The configuration in /etc is the administrator's to change; dpkg keeps the change on upgrades.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 0)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
