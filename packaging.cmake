# Installing Velmarin, and its Debian package.
include(GNUInstallDirs)

install(TARGETS velmarin
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    BUNDLE DESTINATION .
)

if(UNIX AND NOT APPLE)
    set(resources ${PROJECT_SOURCE_DIR}/resources)
    install(FILES ${resources}/${VELMARIN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${resources}/${VELMARIN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${resources}/velmarin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VELMARIN_APP_ID}.svg)
    foreach(size 16 22 24 32 48 64 128 256)
        install(FILES ${resources}/icons/velmarin-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VELMARIN_APP_ID}.png)
    endforeach()
endif()

set(CPACK_PACKAGE_NAME velmarin)
set(CPACK_PACKAGE_VENDOR Velmarin)
set(CPACK_PACKAGE_CONTACT "Velmarin <${VELMARIN_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wizard that writes a standard block of META tags into an HTML page")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmarin asks in seven short steps for a page's title, description, keywords, robots instructions, author, refresh delay and caching, builds the head block with the matching META tags, and writes it into the page, keeping the body as it was. Its interface is in Russian.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://${VELMARIN_WEB}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time rather than linked: the layout's font and Qt's Russian texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-translations-l10n")
include(CPack)
