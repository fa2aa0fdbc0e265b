# The WebAssembly build (emcmake cmake ... -DQM_WEB_DEPS=PREFIX): the libraries come from the
# prefix tools/web/build-deps.sh fills, linked by path, because emscripten's own -lSDL2_* flags
# would pick its frozen ports. The header-only libraries come from the same prefix. The
# targets carry the names the native build gets from find_package, so the modules are the same.
set(QM_WEB_DEPS "" CACHE PATH "Prefix of the libraries built for the web (tools/web/build-deps.sh)")
set(QM_WEB_BUILD_CONTENT "" CACHE PATH "Built content (atlas, sounds, music) of a native build")
if(NOT EXISTS "${QM_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "QM_WEB_DEPS must name the prefix tools/web/build-deps.sh printed (no libSDL2.a in '${QM_WEB_DEPS}')")
endif()
if(NOT EXISTS "${QM_WEB_BUILD_CONTENT}/atlas/atlas.json")
  message(FATAL_ERROR "QM_WEB_BUILD_CONTENT must name a native build's content folder (no atlas in '${QM_WEB_BUILD_CONTENT}')")
endif()

function(qm_web_target name)
  cmake_parse_arguments(W "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${W_LIBS})
    list(APPEND libs "${QM_WEB_DEPS}/lib/${l}")
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${QM_WEB_DEPS}/include;${W_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${libs}"
    INTERFACE_COMPILE_DEFINITIONS "${W_DEFINES}")
endfunction()

qm_web_target(PkgConfig::SDL2
  LIBS libSDL2_image.a libSDL2_ttf.a libSDL2_mixer.a libfreetype.a libSDL2.a
  INCLUDES "${QM_WEB_DEPS}/include/SDL2")
qm_web_target(PkgConfig::SQLITE3 LIBS libsqlite3.a)
qm_web_target(box2d::box2d LIBS libbox2d.a)
qm_web_target(nlohmann_json::nlohmann_json)
qm_web_target(fmt::fmt DEFINES FMT_HEADER_ONLY)
qm_web_target(spdlog::spdlog DEFINES SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
qm_web_target(CLI11::CLI11)
qm_web_target(Threads::Threads)
set(TWEENY_INCLUDE_DIR "${QM_WEB_DEPS}/include/tweeny")
# HTTP goes through the browser's fetch (engine/net/HttpFetch.cpp): no libcurl.
set(QM_HTTP_DEPS "")

# The layer checks link whole archives; wasm-ld takes the same flags as ld (CMake 3.25 does
# not know it for emscripten).
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Exceptions are caught in a few places (JSON parsing, the command line): keep them working.
add_compile_options(-fexceptions)
# clang 14 takes the coroutine types from <experimental/coroutine> (engine/platform/Coroutine.h)
# and says so at every co_await.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

set(QM_WEB_OUT "${CMAKE_BINARY_DIR}/out" CACHE PATH "Folder of the page (index.html, module, data) and node/")

# Two links of the same objects: the page, and a headless game that node runs on the
# checkout's files (NODERAWFS), so a battle can be compared with the native one.
function(qm_web_outputs)
  set(web ${CMAKE_SOURCE_DIR}/web)
  # SDL's browser back end calls $autoResumeAudioContext and $dynCall from JavaScript; they are
  # named in a file because a "$" does not survive the build tool's command lines.
  set(common -O2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFETCH=1
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library-funcs.json)

  set_target_properties(quillmoor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QM_WEB_OUT}/node SUFFIX ".js"
    LINK_DEPENDS ${web}/node-pre.js)
  target_link_options(quillmoor PRIVATE ${common} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sWASM_ASYNC_COMPILATION=0 "SHELL:--pre-js ${web}/node-pre.js")

  # The page: the game module, its content packaged as one data file, and index.html.
  add_executable(quillmoor_page ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(quillmoor_page PRIVATE qm_app_lib CLI11::CLI11)
  get_target_property(defs quillmoor COMPILE_DEFINITIONS)
  target_compile_definitions(quillmoor_page PRIVATE ${defs})
  file(GLOB_RECURSE authored CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
  list(FILTER authored EXCLUDE REGEX "\\.(svg|md)$")
  file(GLOB_RECURSE built CONFIGURE_DEPENDS ${QM_WEB_BUILD_CONTENT}/*)
  set_target_properties(quillmoor_page PROPERTIES OUTPUT_NAME quillmoor SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${QM_WEB_OUT}
    LINK_DEPENDS "${web}/page-pre.js;${authored};${built}")
  target_link_options(quillmoor_page PRIVATE ${common} -sENVIRONMENT=web -lidbfs.js -lGL
    "SHELL:--pre-js ${web}/page-pre.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${QM_WEB_BUILD_CONTENT}@/content"
    "SHELL:--exclude-file *.svg" "SHELL:--exclude-file *.md"
    "-sEXPORTED_FUNCTIONS=['_main','_qm_status','_qm_where','_qm_dump']"
    "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']"
    )
  # The page's HTML is copied on its own, so a change to it alone needs no new link.
  add_custom_command(OUTPUT ${QM_WEB_OUT}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy ${web}/index.html ${QM_WEB_OUT}/index.html
    DEPENDS ${web}/index.html VERBATIM)
  add_custom_target(quillmoor_page_html DEPENDS ${QM_WEB_OUT}/index.html)
  add_dependencies(quillmoor_page quillmoor_page_html)
endfunction()
