# The files made from sources kept in the repository for installing: manual pages (scdoc), the
# Debian changelog and the AppStream metadata with the project's version, each compressed where a
# Debian system expects it.
find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)
set(ZORVIK_DOCUMENTS_DIR ${CMAKE_BINARY_DIR}/documents)
set(ZORVIK_APPSTREAM_ID example.zorvik.AstrologyDictionary)
# The date of this release, for the pages and the changelog.
set(ZORVIK_RELEASE_EPOCH 1797595200)
set(ZORVIK_MANUAL_PAGES zorvik-dict.1 ZorvikFreeAstrologyDictionary.1)

set(documents)
foreach(page ${ZORVIK_MANUAL_PAGES})
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd)
    add_custom_command(
        OUTPUT ${ZORVIK_DOCUMENTS_DIR}/${page} ${ZORVIK_DOCUMENTS_DIR}/${page}.gz
        COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC} -DGZIP=${GZIP} -DDATE_EPOCH=${ZORVIK_RELEASE_EPOCH} -DSOURCE=${source}
                -DOUTPUT=${ZORVIK_DOCUMENTS_DIR}/${page} -P ${PROJECT_SOURCE_DIR}/cmake/ScdocPage.cmake
        DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/ScdocPage.cmake
        COMMENT "Making the manual page ${page}"
        VERBATIM)
    list(APPEND documents ${ZORVIK_DOCUMENTS_DIR}/${page}.gz)
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${ZORVIK_DOCUMENTS_DIR}/changelog @ONLY)
add_custom_command(
    OUTPUT ${ZORVIK_DOCUMENTS_DIR}/changelog.gz
    COMMAND ${GZIP} -9nf -k ${ZORVIK_DOCUMENTS_DIR}/changelog
    DEPENDS ${ZORVIK_DOCUMENTS_DIR}/changelog
    VERBATIM)
list(APPEND documents ${ZORVIK_DOCUMENTS_DIR}/changelog.gz)

configure_file(${PROJECT_SOURCE_DIR}/data/${ZORVIK_APPSTREAM_ID}.metainfo.xml
               ${ZORVIK_DOCUMENTS_DIR}/${ZORVIK_APPSTREAM_ID}.metainfo.xml @ONLY)

add_custom_target(documents ALL DEPENDS ${documents})
