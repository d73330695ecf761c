# Installed layout:
#   <prefix>/lib/zorvik-astrology-dictionary/   the executables, astrology.dll and the INI file,
#                                               side by side as the program expects them
#   <prefix>/bin/                               launchers: links to the executables
#   <prefix>/share/applications, share/icons    the desktop entry and the icon
set(ZORVIK_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/zorvik-astrology-dictionary)

install(TARGETS ZorvikFreeAstrologyDictionary zorvik-dict RUNTIME DESTINATION ${ZORVIK_INSTALL_APPDIR})
install(FILES ${ZORVIK_APP_DIR}/astrology.dll ${ZORVIK_APP_DIR}/ZorvikFreeAstrologyDictionary.ini
        DESTINATION ${ZORVIK_INSTALL_APPDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/zorvik-astrology-dictionary.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/platform/qt/icons/zorvik-astrology-dictionary.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
