# What the two builds of the helper service share: the Linux build (helper/CMakeLists.txt) and
# the Windows cross build (cmake/win32). Each adds its own os.cpp (posix/ or win32/), main.cpp
# and the digest source.

# The SHA-256 of the VelquinCore.exe that ships with this helper. The default matches no file,
# so a helper built without it starts no core.
set(VELQUIN_CORE_SHA256 "0000000000000000000000000000000000000000000000000000000000000000"
    CACHE STRING "SHA-256 (64 lowercase hex digits) of the core executable the helper may start")
string(LENGTH "${VELQUIN_CORE_SHA256}" _digest_length)
if(NOT VELQUIN_CORE_SHA256 MATCHES "^[0-9a-f]+$" OR NOT _digest_length EQUAL 64)
    message(FATAL_ERROR "VELQUIN_CORE_SHA256 must be 64 lowercase hexadecimal digits")
endif()

get_filename_component(VELQUIN_HELPER_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(VELQUIN_HELPER_SOURCES error.cpp hub.cpp peer.cpp windows.cpp)
list(TRANSFORM VELQUIN_HELPER_SOURCES PREPEND "${VELQUIN_HELPER_DIR}/src/service/")
