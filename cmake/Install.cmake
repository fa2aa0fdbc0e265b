# `cmake --install BUILD --prefix DIR` gives a game that runs from any folder:
#   DIR/bin/quillmoor
#   DIR/share/quillmoor/   authored content, the built atlas and sounds, and the fonts
# The binary finds share/quillmoor beside itself (engine/core/Paths.cpp).
include(GNUInstallDirs)
set(QM_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/quillmoor)

install(TARGETS quillmoor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The SVG sources are packed into the atlas at build time; the game never reads them
# (the data files beside them, such as the background list, it does).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${QM_SHARE_DIR}
  PATTERN "*.svg" EXCLUDE PATTERN "*.md" EXCLUDE)
install(DIRECTORY ${CMAKE_BINARY_DIR}/content/ DESTINATION ${QM_SHARE_DIR})

# The fonts come from Debian's font packages (fonts-dejavu-core, fonts-noto-core), copied
# at install time so the installed game does not depend on them.
set(QM_FONTS
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
  /usr/share/fonts/truetype/noto/NotoSerifDisplay-Bold.ttf)
install(FILES ${QM_FONTS} DESTINATION ${QM_SHARE_DIR}/fonts)
