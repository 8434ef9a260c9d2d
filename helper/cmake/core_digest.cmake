# Writes the digest source of a helper build from a core file:
#   cmake -DCORE=<core file> -DOUT=<source> -P core_digest.cmake
file(SHA256 "${CORE}" digest)
set(content "// Generated from ${CORE}.\nnamespace velquin::helper {\nextern const char kCoreSha256[] = \"${digest}\";\n}\n")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
    file(WRITE "${OUT}" "${content}")
endif()
