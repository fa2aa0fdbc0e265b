# Box2D from Debian's own source, built once by tools/box2d/build.sh into a cache outside the build
# tree and linked statically: no calls through the PLT, into Box2D or from it to the sine and cosine
# of engine/core/DetMath.cpp, and the same source and flags as the arm64 and web builds link.
# The sanitizer builds take the variant with Box2D's assertions; it computes the same bits.
if(QM_SANITIZE OR QM_FUZZ)
  set(QM_BOX2D_VARIANT checked)
else()
  set(QM_BOX2D_VARIANT release)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "CXX=${CMAKE_CXX_COMPILER}" "CC=${CMAKE_C_COMPILER}"
          ${CMAKE_SOURCE_DIR}/tools/box2d/build.sh ${QM_BOX2D_VARIANT}
  OUTPUT_VARIABLE QM_BOX2D_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE qm_box2d_rc)
if(NOT qm_box2d_rc EQUAL 0 OR NOT EXISTS "${QM_BOX2D_PREFIX}/.complete")
  message(FATAL_ERROR "Box2D could not be built from Debian's source (tools/box2d/build.sh says why above)")
endif()
# Found again at every configure: a remembered box2d_DIR would keep an older recipe's prefix.
unset(box2d_DIR CACHE)
find_package(box2d 2.4 CONFIG REQUIRED PATHS "${QM_BOX2D_PREFIX}" NO_DEFAULT_PATH)
message(STATUS "Box2D: ${QM_BOX2D_PREFIX}")
# A changed recipe, or a cache emptied under the build tree, configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/tools/box2d/build.sh" "${QM_BOX2D_PREFIX}/lib/libbox2d.a")
# Box2D's calls to sinf, cosf, sincosf and atan2f are answered by engine/core/DetMath.cpp, never by
# the C library: listed after Box2D, the core library is searched for them in every link.
set_property(TARGET box2d::box2d APPEND PROPERTY INTERFACE_LINK_LIBRARIES qm_engine_core)
