# Installing Velmarin, and its Debian package.
include(GNUInstallDirs)

# On Windows everything sits in one folder beside the program, as Windows looks for DLLs there.
if(WIN32)
    set(VELMARIN_BINDIR .)
else()
    set(VELMARIN_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS velmarin
    RUNTIME DESTINATION ${VELMARIN_BINDIR}
    BUNDLE DESTINATION .
)

if(UNIX AND NOT APPLE)
    # Hardened as Debian builds its programs: symbols bound at start-up, read-only thereafter.
    target_link_options(velmarin PRIVATE LINKER:-z,relro,-z,now)
    # Stripped as Debian strips, of the compiler's notes too.
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELMARIN_BINDIR}/velmarin\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()")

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

    # The manual page, the copyright in Debian's machine-readable form with the maker's notice
    # and the LICENSE, and the changelog; gzipped as Debian's tools do, without a time stamp.
    set(doc ${PROJECT_BINARY_DIR}/deploy/doc)
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
    string(STRIP "${license_text}" license_text)
    string(REPLACE "\n" "\n " license_text " ${license_text}")
    configure_file(${resources}/debian/copyright.in ${doc}/copyright @ONLY)
    configure_file(${resources}/debian/changelog.in ${doc}/changelog @ONLY)
    configure_file(${resources}/velmarin.1 ${doc}/velmarin.1 COPYONLY)
    foreach(file changelog velmarin.1)
        execute_process(COMMAND gzip -9nc ${doc}/${file} OUTPUT_FILE ${doc}/${file}.gz
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    install(FILES ${doc}/velmarin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${doc}/copyright ${doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmarin)
    install(FILES ${resources}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velmarin)
endif()

if(WIN32)
    # What windeployqt would gather: the Qt libraries the program links, the platform and style
    # plugins, Qt's Russian texts, a qt.conf that points Qt to them, and the compiler's run-time
    # libraries.
    install(FILES $<TARGET_RUNTIME_DLLS:velmarin> DESTINATION .)
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION plugins/platforms)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION plugins/styles)
    install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_ru.qm
        DESTINATION translations)
    # Kept out of the build folder, where it would lead the programs built there astray.
    file(WRITE ${PROJECT_BINARY_DIR}/deploy/qt.conf "[Paths]\nPrefix = .\n")
    install(FILES ${PROJECT_BINARY_DIR}/deploy/qt.conf DESTINATION .)
    foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
            OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE)
        # Debian's copies carry their debugging symbols.
        execute_process(COMMAND ${CMAKE_STRIP} -o ${PROJECT_BINARY_DIR}/deploy/${runtime} ${dll}
            COMMAND_ERROR_IS_FATAL ANY)
        install(FILES ${PROJECT_BINARY_DIR}/deploy/${runtime} DESTINATION .)
    endforeach()

    set(CPACK_PACKAGE_INSTALL_DIRECTORY Velmarin)
    set(CPACK_PACKAGE_EXECUTABLES velmarin Velmarin)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_INSTALLED_ICON_NAME velmarin.exe)
    set(CPACK_NSIS_DISPLAY_NAME Velmarin)
    set(CPACK_NSIS_PACKAGE_NAME Velmarin)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/velmarin.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/velmarin.ico)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # A 64-bit installer for the 64-bit program: it finds the right Program Files and registry.
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    # The zip and the installer are named apart.
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-windows.cmake)
endif()

set(CPACK_PACKAGE_NAME velmarin)
set(CPACK_PACKAGE_VENDOR Velmarin)
set(CPACK_PACKAGE_CONTACT "Velmarin <${VELMARIN_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wizard that writes a standard block of META tags into an HTML page")
# Lines of at most 80 characters, as Debian's package checker asks.
set(CPACK_PACKAGE_DESCRIPTION "\
Velmarin asks in seven short steps for a page's title, description, keywords,
robots instructions, author, refresh delay and caching, builds the head block
with the matching META tags, and writes it into the page, keeping the body as
it was. Its interface is in Russian.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://${VELMARIN_WEB}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time rather than linked: the layout's font and Qt's Russian texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-translations-l10n")
include(CPack)
