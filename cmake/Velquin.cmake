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
# A static library; DEPS are public dependencies.
function(velquin_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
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

# velquin_bench(NAME SOURCES files... [DEPS targets...]): a Google Benchmark program.
function(velquin_bench name)
    if(NOT VELQUIN_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _velquin_common(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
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
