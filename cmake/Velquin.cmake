# Helpers every module uses, so targets share warnings, include root and test wiring.

set(VELQUIN_WARNINGS -Wall -Wextra -Wpedantic)
if(VELQUIN_WERROR)
    list(APPEND VELQUIN_WARNINGS -Werror)
endif()

function(_velquin_common target)
    target_compile_options(${target} PRIVATE ${VELQUIN_WARNINGS})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

# velquin_library(NAME SOURCES files... [DEPS targets...] [PRIVATE_DEPS targets...])
# A static library (shared with VELQUIN_SHARED_LIBS); DEPS are public dependencies.
function(velquin_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    if(VELQUIN_SHARED_LIBS)
        add_library(${name} SHARED ${ARG_SOURCES})
    else()
        add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    _velquin_common(${name})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# velquin_executable(NAME SOURCES files... [DEPS targets...])
function(velquin_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _velquin_common(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# velquin_test(NAME SOURCES files... [DEPS targets...] [LABELS labels...])
# A GoogleTest executable registered with CTest. Tests run in their own build folder.
function(velquin_test name)
    if(NOT VELQUIN_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _velquin_common(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        VELQUIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELQUIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name}
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        DISCOVERY_TIMEOUT 120
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300)
endfunction()

# velquin_bench(NAME SOURCES files... [DEPS targets...]): a Google Benchmark program. Every
# bench lands in <build>/bench, where scripts/bench runs them; the target `benches` builds them all.
function(velquin_bench name)
    if(NOT VELQUIN_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _velquin_common(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
    if(NOT TARGET benches)
        add_custom_target(benches)
    endif()
    add_dependencies(benches ${name})
endfunction()

# velquin_dev_command(SOURCES files... [DEPS targets...])
# Adds subcommands to tools/velquin-dev. Each source registers its commands with
# VELQUIN_DEV_COMMAND (tools/velquin-dev/command.h).
function(velquin_dev_command)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    foreach(src IN LISTS ARG_SOURCES)
        get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        set_property(GLOBAL APPEND PROPERTY VELQUIN_DEV_SOURCES "${abs}")
    endforeach()
    set_property(GLOBAL APPEND PROPERTY VELQUIN_DEV_DEPS ${ARG_DEPS})
endfunction()

# velquin_glob_module(NAME target DIRS folders... [SHALLOW] [FILES files...]
#                     [EXCLUDE regexes...] [DEPS targets...] [TEST_DEPS targets...]
#                     [TEST_PREFIX prefix])
# One library from every .cpp under the folders (recursively), leaving out tests/, win32/ and
# dev/ folders; one test executable for every tests/*_test.cpp; every dev/*.cpp becomes a
# velquin-dev command source. A new source joins its module without editing a build file.
# SHALLOW takes only each folder's own files and its tests/ and dev/ folders, except for a
# folder written "folder/**", which is taken whole; FILES adds single files (paths relative
# to the module). Test executables are named TEST_PREFIX (default NAME) + the test's path.
function(velquin_glob_module)
    cmake_parse_arguments(ARG "SHALLOW" "NAME;TEST_PREFIX" "DIRS;FILES;EXCLUDE;DEPS;TEST_DEPS"
                          ${ARGN})
    if(NOT ARG_TEST_PREFIX)
        set(ARG_TEST_PREFIX ${ARG_NAME})
    endif()
    set(found_all "")
    foreach(dir IN LISTS ARG_DIRS)
        if(dir STREQUAL ".")
            set(base "${CMAKE_CURRENT_SOURCE_DIR}")
        else()
            set(base "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
        endif()
        if(dir MATCHES "^(.*)/\\*\\*$")
            file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${CMAKE_MATCH_1}/*.cpp")
        elseif(ARG_SHALLOW)
            file(GLOB found CONFIGURE_DEPENDS "${base}/*.cpp" "${base}/tests/*.cpp"
                 "${base}/dev/*.cpp")
        else()
            file(GLOB_RECURSE found CONFIGURE_DEPENDS "${base}/*.cpp")
        endif()
        list(APPEND found_all ${found})
    endforeach()
    foreach(f IN LISTS ARG_FILES)
        list(APPEND found_all "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    endforeach()

    set(lib_sources "")
    set(test_sources "")
    set(dev_sources "")
    foreach(f IN LISTS found_all)
        file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${f}")
        set(skip FALSE)
        foreach(rx IN LISTS ARG_EXCLUDE)
            if(rel MATCHES "${rx}")
                set(skip TRUE)
            endif()
        endforeach()
        if(skip OR rel MATCHES "(^|/)win32/")
            continue()
        elseif(rel MATCHES "(^|/)tests/")
            if(rel MATCHES "_test\\.cpp$")
                list(APPEND test_sources "${rel}")
            endif()
        elseif(rel MATCHES "(^|/)dev/")
            list(APPEND dev_sources "${rel}")
        else()
            list(APPEND lib_sources "${rel}")
        endif()
    endforeach()

    if(lib_sources)
        velquin_library(${ARG_NAME} SOURCES ${lib_sources} DEPS ${ARG_DEPS})
    else()
        add_library(${ARG_NAME} INTERFACE)
        target_include_directories(${ARG_NAME} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
    endif()

    # Test support files (fixtures' helpers) live in tests/ without the _test suffix.
    foreach(t IN LISTS test_sources)
        get_filename_component(tdir "${t}" DIRECTORY)
        file(GLOB support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${tdir}/*.cpp")
        list(FILTER support EXCLUDE REGEX "_test\\.cpp$")
        string(REGEX REPLACE "[/.]" "_" tname "${ARG_TEST_PREFIX}_${t}")
        string(REGEX REPLACE "_cpp$" "" tname "${tname}")
        string(REPLACE "_tests_" "_" tname "${tname}")
        velquin_test(${tname} SOURCES ${t} ${support} DEPS ${ARG_NAME} ${ARG_TEST_DEPS})
    endforeach()

    if(dev_sources)
        velquin_dev_command(SOURCES ${dev_sources} DEPS ${ARG_NAME})
    endif()
endfunction()

# velquin_check_links(): called once all modules are in. CMake takes a link item that names
# no target for a system library, so a missing module would only show as a linker error far
# down the build, or not at all; this makes it a configure error instead.
function(velquin_check_links)
    set(dirs "${PROJECT_SOURCE_DIR}")
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(items ${target} INTERFACE_LINK_LIBRARIES)
            else()
                get_target_property(items ${target} LINK_LIBRARIES)
            endif()
            if(NOT items)
                continue()
            endif()
            set(missing "")
            foreach(item IN LISTS items)
                # Imported names (A::B) are checked by CMake itself; flags, paths and generator
                # expressions are not names.
                if(NOT TARGET "${item}" AND NOT item MATCHES "::|^-|^\\$<"
                   AND NOT IS_ABSOLUTE "${item}")
                    list(APPEND missing "${item}")
                endif()
            endforeach()
            if(missing)
                list(JOIN missing ", " missing)
                message(SEND_ERROR "${target} links ${missing}, which name no target "
                                   "(is a module missing from the build?)")
            endif()
        endforeach()
    endwhile()
endfunction()
