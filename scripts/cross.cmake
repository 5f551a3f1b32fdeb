# Toolchain of a cross build, used by scripts/cross.sh:
#   cmake -DCMAKE_TOOLCHAIN_FILE=scripts/cross.cmake -DULV_CROSS_ARCH=armhf -DULV_CROSS_ROOT=DIR ...
# ULV_CROSS_ARCH is a Debian architecture (i386, armhf, arm64); Debian's cross
# compiler for it builds the programs, against the target's libraries
# unpacked from its .deb files under ULV_CROSS_ROOT (nothing of the machine's
# own packages is used for the target). Programs built for the target that
# the build itself runs (the glyph rasteriser, the generator) run under
# qemu-user with ULV_CROSS_ROOT as their root.
set(CMAKE_SYSTEM_NAME Linux)
# try_compile projects read this file again: hand them the two settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ULV_CROSS_ARCH ULV_CROSS_ROOT)

if(ULV_CROSS_ARCH STREQUAL "i386")
  set(triplet i686-linux-gnu)
  set(multiarch i386-linux-gnu)
  set(CMAKE_SYSTEM_PROCESSOR i686)
  set(qemu qemu-i386)
elseif(ULV_CROSS_ARCH STREQUAL "armhf")
  set(triplet arm-linux-gnueabihf)
  set(multiarch arm-linux-gnueabihf)
  set(CMAKE_SYSTEM_PROCESSOR armv7l)
  set(qemu qemu-arm)
elseif(ULV_CROSS_ARCH STREQUAL "arm64")
  set(triplet aarch64-linux-gnu)
  set(multiarch aarch64-linux-gnu)
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(qemu qemu-aarch64)
else()
  message(FATAL_ERROR "ULV_CROSS_ARCH must be i386, armhf or arm64, not \"${ULV_CROSS_ARCH}\"")
endif()
if(NOT IS_DIRECTORY "${ULV_CROSS_ROOT}/usr/lib/${multiarch}")
  message(FATAL_ERROR "ULV_CROSS_ROOT (\"${ULV_CROSS_ROOT}\") holds no libraries for ${ULV_CROSS_ARCH}")
endif()

set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(lib_dirs ${ULV_CROSS_ROOT}/lib/${multiarch} ${ULV_CROSS_ROOT}/usr/lib/${multiarch})
# qemu looks up the target's loader and libraries under the root first.
list(JOIN lib_dirs ":" lib_path)
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L ${ULV_CROSS_ROOT} -E LD_LIBRARY_PATH=${lib_path})

# Headers and libraries come from the root (and the compiler's own), never
# from the machine; programs (pkg-config, the shell) from the machine.
set(CMAKE_FIND_ROOT_PATH ${ULV_CROSS_ROOT} /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})
# The machine's pkg-config, reading only the target's .pc files, with their
# paths moved under the root.
set(ENV{PKG_CONFIG_LIBDIR} "${ULV_CROSS_ROOT}/usr/lib/${multiarch}/pkgconfig:${ULV_CROSS_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ULV_CROSS_ROOT}")
set(ENV{PKG_CONFIG_PATH} "")
# Multiarch headers (SDL_config.h and the like) sit in the root's
# include/<multiarch>, which the cross compiler does not search by itself.
foreach(lang C CXX)
  set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES ${ULV_CROSS_ROOT}/usr/include/${multiarch})
endforeach()
# The libraries' own dependencies are found in the root at link time (the
# sound server's client finds its private library by its RUNPATH when run).
list(JOIN lib_dirs ":" rpath_link)
string(APPEND rpath_link ":${ULV_CROSS_ROOT}/usr/lib/${multiarch}/pulseaudio")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${rpath_link}")
