# cmake -DCORE=<fake-core> -DDEST=<folder of velquin-dev> -P stage_dev_core.cmake
# Puts the stand-in core beside velquin-dev as the client finds its core (VelquinCore and
# manifest.json with its digest), so the real root that velquin-dev runs starts a core.
file(REMOVE "${DEST}/VelquinCore")
file(CREATE_LINK "${CORE}" "${DEST}/VelquinCore" COPY_ON_ERROR)
file(SHA256 "${DEST}/VelquinCore" digest)
file(WRITE "${DEST}/manifest.json" "{\"coreSha256\": \"${digest}\"}\n")
