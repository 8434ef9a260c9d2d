# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S cmake/win32 -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake
# The posix flavour, because the code uses std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries and packages come from the mingw-w64 sysroot only, never from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The header-only Boost and nlohmann json reach the cross compiler through a folder that holds
# only symlinks to them: /usr/include itself would pull in glibc's headers. Checks that CMake
# compiles in scratch projects reuse the folder of the main build.
if(NOT VELQUIN_MINGW_INCLUDE)
    set(VELQUIN_MINGW_INCLUDE "${CMAKE_BINARY_DIR}/mingw-include")
    file(MAKE_DIRECTORY "${VELQUIN_MINGW_INCLUDE}")
    foreach(lib IN ITEMS boost nlohmann)
        file(CREATE_LINK "/usr/include/${lib}" "${VELQUIN_MINGW_INCLUDE}/${lib}" SYMBOLIC)
    endforeach()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELQUIN_MINGW_INCLUDE)
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "${VELQUIN_MINGW_INCLUDE}")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${VELQUIN_MINGW_INCLUDE}")
