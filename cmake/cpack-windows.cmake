# Read by cpack for each package it makes of the Windows build.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "velmarin-${CPACK_PACKAGE_VERSION}-setup")
else()
    set(CPACK_PACKAGE_FILE_NAME "velmarin-${CPACK_PACKAGE_VERSION}-windows-x64")
endif()
