# `cpack -G DEB` in the build folder makes a Debian package of each part built: the game,
# tarven_VERSION_amd64.deb, and the relay, tarven-relay_VERSION_amd64.deb (with the web
# build it serves, given TARVEN_WEB_BUILD), each with its dependencies read off its own
# programs by dpkg-shlibdeps: a server's relay pulls in no SDL.
set(TARVEN_PACKAGES "")
if(TARGET tarven)
  list(APPEND TARVEN_PACKAGES game)
endif()
if(TARGET tarven-relay)
  list(APPEND TARVEN_PACKAGES relay)
endif()
if(NOT TARVEN_PACKAGES OR EMSCRIPTEN)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarven)
set(CPACK_PACKAGE_VENDOR "Tarven")
set(CPACK_COMPONENTS_ALL ${TARVEN_PACKAGES})
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Installed under /usr, as Debian packages are; the unit names /usr/bin.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarven developers")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME tarven)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION "two-player artillery game, at one keyboard or across the network, as it was in the early 1990s
Tarven, for two players at one keyboard, over the network, or online in the
rooms of a relay (the tarven-relay package).")

set(CPACK_DEBIAN_RELAY_PACKAGE_NAME tarven-relay)
set(CPACK_DEBIAN_RELAY_PACKAGE_SECTION net)
set(CPACK_COMPONENT_RELAY_DESCRIPTION "server of Tarven's online rooms, and the game's web version
tarven-relay plays Tarven's online rooms over WebSocket and serves the web
version of the game on the same port. Its systemd unit, tarven-relay.service,
is installed but not enabled.")
include(CPack)
