# Installed layout:
#   <prefix>/lib/zorvik-astrology-dictionary/   the executables, astrology.dll, (a link to) the INI
#                                               file and the start and help pages, side by side as
#                                               the program expects them
#   /etc/zorvik-astrology-dictionary/           the INI file (<prefix>/etc/... for a prefix not /usr)
#   <prefix>/bin/                               launchers: links to the executables
#   <prefix>/share/applications, share/icons    the desktop entry and the icon
#   <prefix>/share/metainfo                     the AppStream metadata
#   <prefix>/share/man/man1                     the manual pages
#   <prefix>/share/bash-completion/completions  the completion of zorvik-dict
#   <prefix>/share/doc/zorvik-astrology-dictionary   README, copyright, changelog
set(ZORVIK_PACKAGE_NAME zorvik-astrology-dictionary)
set(ZORVIK_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/${ZORVIK_PACKAGE_NAME})
set(ZORVIK_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${ZORVIK_PACKAGE_NAME})

install(TARGETS ZorvikFreeAstrologyDictionary zorvik-dict RUNTIME DESTINATION ${ZORVIK_INSTALL_APPDIR})
install(FILES ${ZORVIK_APP_DIR}/astrology.dll ${ZORVIK_APP_DIR}/start.html ${ZORVIK_APP_DIR}/help.html
              ${ZORVIK_APP_DIR}/pages.css
        DESTINATION ${ZORVIK_INSTALL_APPDIR})
# The shipped configuration is the system's: in /etc/zorvik-astrology-dictionary (<prefix>/etc/...
# under another prefix than /usr), where the package keeps an administrator's changes through
# upgrades, and linked beside the executables, where the program looks for it.
install(CODE "
    set(appdir \"\${CMAKE_INSTALL_PREFIX}/${ZORVIK_INSTALL_APPDIR}\")
    # A link from /usr into /etc is absolute, as Debian wants links between top-level folders.
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(confdir /etc/${ZORVIK_PACKAGE_NAME})
        set(target \"\${confdir}/ZorvikFreeAstrologyDictionary.ini\")
    else()
        set(confdir \"\${CMAKE_INSTALL_PREFIX}/etc/${ZORVIK_PACKAGE_NAME}\")
        file(RELATIVE_PATH target \"\${appdir}\" \"\${confdir}/ZorvikFreeAstrologyDictionary.ini\")
    endif()
    # file(INSTALL) puts DESTDIR before the destination itself.
    file(INSTALL \"${ZORVIK_APP_DIR}/ZorvikFreeAstrologyDictionary.ini\" DESTINATION \"\${confdir}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${appdir}\")
    file(REMOVE \"\$ENV{DESTDIR}\${appdir}/ZorvikFreeAstrologyDictionary.ini\")
    file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${appdir}/ZorvikFreeAstrologyDictionary.ini\" SYMBOLIC)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${appdir}/ZorvikFreeAstrologyDictionary.ini -> \${target}\")
")
install(FILES ${PROJECT_SOURCE_DIR}/data/zorvik-astrology-dictionary.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/platform/qt/icons/zorvik-astrology-dictionary.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ZORVIK_DOCUMENTS_DIR}/${ZORVIK_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(page ${ZORVIK_MANUAL_PAGES})
    install(FILES ${ZORVIK_DOCUMENTS_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/bash-completion/zorvik-dict
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/data/debian/copyright
              ${ZORVIK_DOCUMENTS_DIR}/changelog.gz
        DESTINATION ${ZORVIK_INSTALL_DOCDIR})

foreach(program ZorvikFreeAstrologyDictionary zorvik-dict)
    install(CODE "
        set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${bindir}\")
        file(REMOVE \"\${bindir}/${program}\")
        file(RELATIVE_PATH target \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
             \"\${CMAKE_INSTALL_PREFIX}/${ZORVIK_INSTALL_APPDIR}/${program}\")
        file(CREATE_LINK \"\${target}\" \"\${bindir}/${program}\" SYMBOLIC)
        message(STATUS \"Installing: \${bindir}/${program} -> \${target}\")
    ")
endforeach()
