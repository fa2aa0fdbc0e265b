# `cmake --install BUILD --prefix DIR` gives a game that runs from any folder:
#   DIR/bin/quillmoor
#   DIR/share/quillmoor/   authored content (fonts included), the built atlas and sounds
# The binary finds share/quillmoor beside itself (engine/core/Paths.cpp).
include(GNUInstallDirs)
set(QM_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/quillmoor)

# Installed without its symbol tables (a fifth of the binary); the build tree keeps them.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
install(TARGETS quillmoor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The SVG sources are packed into the atlas at build time; the game never reads them
# (the data files beside them, such as the background list, it does).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${QM_SHARE_DIR}
  PATTERN "*.svg" EXCLUDE PATTERN "*.md" EXCLUDE)
install(DIRECTORY ${CMAKE_BINARY_DIR}/content/ DESTINATION ${QM_SHARE_DIR})
