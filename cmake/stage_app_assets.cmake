# cmake -DSOURCE=<app/assets> -DFLAGS=<folder of <code>.svg flags> -DDEST=<data/app_assets>
#       -P stage_app_assets.cmake
# Lays out the app's bundled files beside an executable: everything under app/assets as
# "assets/...", and each two-letter country flag as "assets/images/flags/<CODE>.svg".
file(REMOVE_RECURSE "${DEST}/assets")
file(MAKE_DIRECTORY "${DEST}/assets/images/flags")
file(COPY "${SOURCE}/" DESTINATION "${DEST}/assets")
file(GLOB flags "${FLAGS}/*.svg")
foreach(flag IN LISTS flags)
    get_filename_component(code "${flag}" NAME_WE)
    if(code MATCHES "^[a-zA-Z][a-zA-Z]$")
        string(TOUPPER "${code}" code)
        file(COPY_FILE "${flag}" "${DEST}/assets/images/flags/${code}.svg")
    endif()
endforeach()
