# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# posix thread model, which std::thread and std::mutex need). Use with
#   cmake -DCMAKE_TOOLCHAIN_FILE=scripts/windows/toolchain.cmake -DCW_WIN_DEPS=PREFIX ...
# where PREFIX is the folder scripts/windows/build-deps.sh filled (libarchive, liblzma, bzip2,
# libb2, pugixml, utf8proc; zlib comes from Debian's libz-mingw-w64-dev in the MinGW root).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CW_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CW_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CW_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CW_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${CW_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${CW_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# The dependencies' prefix; an environment variable serves the try_compile projects, which
# see the toolchain file again but not the cache of the main project.
if(NOT DEFINED CW_WIN_DEPS AND DEFINED ENV{CW_WIN_DEPS})
  set(CW_WIN_DEPS "$ENV{CW_WIN_DEPS}")
endif()
set(CW_WIN_DEPS "${CW_WIN_DEPS}" CACHE PATH "Prefix of the MinGW builds of the dependencies")
set(ENV{CW_WIN_DEPS} "${CW_WIN_DEPS}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CW_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${CW_MINGW_TRIPLET})
if(CW_WIN_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${CW_WIN_DEPS}")
  list(PREPEND CMAKE_PREFIX_PATH "${CW_WIN_DEPS}")
endif()
# Programs run on the build machine; libraries, headers and packages come from the target side.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The dependencies' prefix holds static libraries only; MinGW's root has zlib both ways, and
# CMake's Windows rules would take the DLL's import library first.
set(ZLIB_USE_STATIC_LIBS ON)

# pkg-config must look only at the target's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${CW_MINGW_TRIPLET}/lib/pkgconfig")
if(CW_WIN_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${CW_WIN_DEPS}/lib/pkgconfig:$ENV{PKG_CONFIG_LIBDIR}")
endif()
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs link everything statically (libgcc, libstdc++, winpthread, zlib): one .exe with no
# MinGW DLLs beside it; Windows' own DLLs are still reached through their import libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Wine runs the cross-built tests (ctest, gtest_discover_tests).
find_program(CW_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(CW_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CW_WINE64}")
endif()
