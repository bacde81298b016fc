# What an install holds and the .deb around it (make install, make package). The layout is a
# game's on Debian: the program in games/, its data in share/games/hive-isles, the man page in
# section 6, the desktop entry, AppStream metainfo and the icon theme's sizes beside them.
# The man page is made from --help by help2man (target hive_docs, which make install and make
# package build first); the changelog is gzipped as Debian wants it.

set(HIVE_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/hive-isles")
set(HIVE_MAN_PAGE "${CMAKE_BINARY_DIR}/hive-isles.6.gz")
set(HIVE_CHANGELOG "${CMAKE_BINARY_DIR}/changelog.gz")

find_program(HIVE_HELP2MAN help2man)
find_program(HIVE_GZIP gzip REQUIRED)
if(HIVE_HELP2MAN)
  add_custom_command(OUTPUT "${HIVE_MAN_PAGE}"
    COMMAND "${HIVE_HELP2MAN}" --no-info --section=6 --no-discard-stderr
      --name "connect hives, send bees to the flowers and clear small islands"
      --include "${CMAKE_SOURCE_DIR}/dist/hive-isles.h2m"
      --output "${CMAKE_BINARY_DIR}/hive-isles.6" "$<TARGET_FILE:hive-isles>"
    COMMAND "${HIVE_GZIP}" -9nf "${CMAKE_BINARY_DIR}/hive-isles.6"
    DEPENDS hive-isles "${CMAKE_SOURCE_DIR}/dist/hive-isles.h2m"
    COMMENT "Making the man page from hive-isles --help")
else()
  add_custom_command(OUTPUT "${HIVE_MAN_PAGE}"
    COMMAND "${CMAKE_COMMAND}" -E echo "help2man is missing (scripts/install-deps package)"
    COMMAND "${CMAKE_COMMAND}" -E false)
endif()
add_custom_command(OUTPUT "${HIVE_CHANGELOG}"
  COMMAND "${HIVE_GZIP}" -9nc "${CMAKE_SOURCE_DIR}/dist/changelog" > "${HIVE_CHANGELOG}"
  DEPENDS "${CMAKE_SOURCE_DIR}/dist/changelog")
add_custom_target(hive_docs DEPENDS "${HIVE_MAN_PAGE}" "${HIVE_CHANGELOG}")

install(TARGETS hive-isles RUNTIME DESTINATION ${HIVE_INSTALL_BINDIR})
install(DIRECTORY data/ DESTINATION ${HIVE_INSTALL_DATADIR})
install(FILES dist/hive-isles.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/org.hiveisles.HiveIsles.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 64 128 256 512)
  install(FILES dist/icons/hicolor/${size}x${size}/apps/hive-isles.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES dist/copyright "${HIVE_CHANGELOG}" DESTINATION ${HIVE_DOC_DIR} OPTIONAL)
install(FILES "${HIVE_MAN_PAGE}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 OPTIONAL)

set(CPACK_PACKAGE_NAME hive-isles)
set(CPACK_PACKAGE_VENDOR "The Hive Isles developers")
set(CPACK_PACKAGE_CONTACT "The Hive Isles developers <hive-isles@hive-isles.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual game of bees, hives and flower zones on small islands")
# The summary is the Description's first line; this is the text below it, in lines that fit.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Drag from a beehive to another hive or to a flower zone to build a
connection with honey. The bees fly along the connections, bring back
flower pieces and make more honey. Buy flower zones with keys, upgrade
hives, and clear every zone to move on to the next island.
.
Progress is kept after every move; the game plays with a finger or a
mouse.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
# Files and folders as Debian wants them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY hive-isles)
include(CPack)
