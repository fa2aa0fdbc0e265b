# Cross-builds the game for 64-bit ARM Linux with clang and lld against the sysroot that
# tools/arm64/sysroot.sh makes: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   -DQM_ARM64_SYSROOT=DIR -DQM_CONTENT_TOOLS=OFF ...
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

if(NOT QM_ARM64_SYSROOT)
  set(QM_ARM64_SYSROOT "$ENV{QM_ARM64_SYSROOT}")
endif()
if(NOT QM_ARM64_SYSROOT OR NOT EXISTS "${QM_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "QM_ARM64_SYSROOT must name the sysroot from tools/arm64/sysroot.sh (got '${QM_ARM64_SYSROOT}')")
endif()
# try_compile projects read the toolchain file again: hand the setting on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QM_ARM64_SYSROOT)

set(CMAKE_SYSROOT "${QM_ARM64_SYSROOT}")
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L "${QM_ARM64_SYSROOT}")

# Headers, libraries and CMake packages from the sysroot only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH "${QM_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config reads the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${QM_ARM64_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${QM_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${QM_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
