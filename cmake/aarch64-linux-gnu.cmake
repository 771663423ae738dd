# Cross-building for 64-bit ARM Linux: Debian's cross compiler against a
# sysroot of Debian's arm64 packages, which tools/arm64.sh makes. The sysroot
# is named by QUORIN_ARM64_SYSROOT, in the environment or the cache. Programs
# built here run through qemu's user-mode emulator, tests included.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
# Debian's name for it, in the package.
set(QUORIN_DEB_ARCHITECTURE arm64)

if(DEFINED ENV{QUORIN_ARM64_SYSROOT})
  set(QUORIN_ARM64_SYSROOT "$ENV{QUORIN_ARM64_SYSROOT}" CACHE PATH "The arm64 sysroot")
endif()
if(NOT QUORIN_ARM64_SYSROOT OR NOT EXISTS "${QUORIN_ARM64_SYSROOT}/usr/include")
  message(FATAL_ERROR "no arm64 sysroot at '${QUORIN_ARM64_SYSROOT}': tools/arm64.sh makes one")
endif()
# try_compile projects read this file again, without the cache.
set(ENV{QUORIN_ARM64_SYSROOT} "${QUORIN_ARM64_SYSROOT}")

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_SYSROOT "${QUORIN_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${QUORIN_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${QUORIN_ARM64_SYSROOT}")

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${QUORIN_ARM64_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${QUORIN_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${QUORIN_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
