# A Debian package of the game: `cpack -G DEB` in the build directory (run as root or under
# fakeroot so that the files belong to root). Its version is the project's; its dependencies are
# worked out from the libraries the program links (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})  # all four parts; CPack would keep three
set(CPACK_PACKAGE_VENDOR "skyhop developers")
set(CPACK_PACKAGE_CONTACT "${SKYHOP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines kept short, as package managers show them as they are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "A bird holds its place near the left of the sky while pairs of green pipes"
       "scroll towards it. Every second it sinks a little; the Up arrow key or the"
       "arrow button lifts it. Each pair that passes the bird scores a point, and"
       "each pipe it touches counts a hit.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

# Debian puts games in /usr/games, and the desktop entry names the program there. These two are
# only the package's: a plain `cmake --install` leaves them out (EXCLUDE_FROM_ALL) and installs
# the component from_source instead, with the program in bin/. The package takes the game's
# common files and these.
set(SKYHOP_EXEC ${CPACK_PACKAGING_INSTALL_PREFIX}/games/skyhop)
configure_file(${PROJECT_SOURCE_DIR}/app/skyhop.desktop.in
               ${PROJECT_BINARY_DIR}/app/packaged/${SKYHOP_DESKTOP_ID}.desktop @ONLY)
install(TARGETS skyhop RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/app/packaged/${SKYHOP_DESKTOP_ID}.desktop
        DESTINATION share/applications COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_COMPONENTS_ALL game debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The counters need a font with the digits; no library the program links brings one for sure.
# Qt's Wayland platform lives in a package of its own, and Qt takes it only when it is there:
# without it the program runs through XWayland on a Wayland desktop, blurred or at half size on a
# scaled screen.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-wayland")

include(CPack)
