# The Windows test programs, one per module, built with the cross compiler and run under Wine
# by scripts/win32-test. GoogleTest comes from Debian's googletest sources.
set(VELQUIN_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${VELQUIN_GOOGLETEST_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# The portable part of base (no Qt) and the method channel the native halves answer on.
add_library(win32_base STATIC
    "${VELQUIN_ROOT}/base/cancellation.cpp" "${VELQUIN_ROOT}/base/clock.cpp"
    "${VELQUIN_ROOT}/base/delay.cpp" "${VELQUIN_ROOT}/base/executor.cpp"
    "${VELQUIN_ROOT}/base/json.cpp" "${VELQUIN_ROOT}/base/log.cpp"
    "${VELQUIN_ROOT}/base/stream.cpp" "${VELQUIN_ROOT}/base/task.cpp"
    "${VELQUIN_ROOT}/base/timer.cpp" "${VELQUIN_ROOT}/base/virtual_loop.cpp"
    "${VELQUIN_ROOT}/base/worker.cpp"
    "${VELQUIN_ROOT}/engine/services/method_channel.cpp")

# The platform's Windows halves under test.
add_library(win32_platform STATIC
    "${VELQUIN_ROOT}/platform/registry.cpp"
    "${VELQUIN_ROOT}/platform/system_proxy_record.cpp"
    "${VELQUIN_ROOT}/platform/plugins/hand_over_payload.cpp"
    "${VELQUIN_ROOT}/platform/win32/dpapi_data_protection.cpp"
    "${VELQUIN_ROOT}/platform/win32/executable_path_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/hand_over_exports_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/hand_over_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/hot_keys_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/local_notifications_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/registry_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/system_proxy_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/tray_plugin_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/window_plugin_win32.cpp")
target_link_libraries(win32_platform PUBLIC win32_base
    wininet comctl32 dwmapi shell32 ole32 user32 advapi32 crypt32)

# The plug-ins' native halves the host registers, with the platform pieces they stand on.
add_library(win32_plugins STATIC
    "${VELQUIN_ROOT}/platform/connectivity.cpp"
    "${VELQUIN_ROOT}/platform/deep_links.cpp"
    "${VELQUIN_ROOT}/platform/file_uri.cpp"
    "${VELQUIN_ROOT}/platform/plugins/wifi_ssid_plugin.cpp"
    "${VELQUIN_ROOT}/platform/win32/file_dialogs_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/network_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/plugin_registrations_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/proxy_plugin_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/resident_memory_win32.cpp")
target_link_libraries(win32_plugins PUBLIC win32_platform iphlpapi wlanapi ws2_32 psapi uuid)

foreach(lib IN ITEMS win32_base win32_platform win32_plugins)
    target_compile_options(${lib} PRIVATE ${warnings})
endforeach()

# A test program: static, so that Wine needs no runtime DLLs beside it; a console program.
function(velquin_win32_test name)
    cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_compile_options(${name} PRIVATE ${warnings})
    target_link_options(${name} PRIVATE -static)
    target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest_main)
    set_property(GLOBAL APPEND PROPERTY VELQUIN_WIN32_TESTS ${name})
endfunction()

file(GLOB platform_tests CONFIGURE_DEPENDS "${VELQUIN_ROOT}/platform/win32/tests/*_test.cpp")
velquin_win32_test(velquin_platform_win32_tests SOURCES ${platform_tests} DEPS win32_plugins)
# The second launch of the hand-over tests.
add_executable(velquin_hand_over_sender "${VELQUIN_ROOT}/platform/win32/tests/hand_over_sender.cpp")
target_compile_options(velquin_hand_over_sender PRIVATE ${warnings} -municode)
target_link_options(velquin_hand_over_sender PRIVATE -static -municode)
target_link_libraries(velquin_hand_over_sender PRIVATE win32_platform)
# A second start as the host makes it, through the plug-ins' exports.
add_executable(velquin_hand_over_start "${VELQUIN_ROOT}/platform/win32/tests/hand_over_start.cpp")
target_compile_options(velquin_hand_over_start PRIVATE ${warnings})
target_link_options(velquin_hand_over_start PRIVATE -static)
target_link_libraries(velquin_hand_over_start PRIVATE win32_platform)
# A run that sets the system proxy and is terminated before it stops.
add_executable(velquin_system_proxy_start
    "${VELQUIN_ROOT}/platform/win32/tests/system_proxy_start.cpp")
target_compile_options(velquin_system_proxy_start PRIVATE ${warnings} -municode)
target_link_options(velquin_system_proxy_start PRIVATE -static -municode)
target_link_libraries(velquin_system_proxy_start PRIVATE win32_platform)
add_dependencies(velquin_platform_win32_tests velquin_hand_over_sender velquin_hand_over_start
    velquin_system_proxy_start)
target_compile_definitions(velquin_platform_win32_tests PRIVATE
    VELQUIN_HAND_OVER_SENDER="$<TARGET_FILE_NAME:velquin_hand_over_sender>"
    VELQUIN_HAND_OVER_START="$<TARGET_FILE_NAME:velquin_hand_over_start>"
    VELQUIN_SYSTEM_PROXY_START="$<TARGET_FILE_NAME:velquin_system_proxy_start>")

# The core's pipe and process, the listener check, the whole-file lock, secure storage and the
# elevated start, with a stand-in core built for Windows as the pipe's peer.
add_library(win32_platform_os STATIC
    "${VELQUIN_ROOT}/platform/win32/credential_storage_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/elevation_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/file_lock_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/ipc_server_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/process_win32.cpp"
    "${VELQUIN_ROOT}/platform/win32/tcp_owner_win32.cpp")
target_compile_options(win32_platform_os PRIVATE ${warnings})
target_link_libraries(win32_platform_os PUBLIC win32_base ws2_32 iphlpapi advapi32 shell32)
add_executable(velquin_stand_in_core "${VELQUIN_ROOT}/platform/win32/tests/stand_in_core.cpp")
target_compile_options(velquin_stand_in_core PRIVATE ${warnings})
target_link_options(velquin_stand_in_core PRIVATE -static)
target_link_libraries(velquin_stand_in_core PRIVATE shell32)
target_sources(velquin_platform_win32_tests PRIVATE "${VELQUIN_ROOT}/platform/tests/file_lock_test.cpp")
target_link_libraries(velquin_platform_win32_tests PRIVATE win32_platform_os)
add_dependencies(velquin_platform_win32_tests velquin_stand_in_core)
target_compile_definitions(velquin_platform_win32_tests PRIVATE
    VELQUIN_STAND_IN_CORE="$<TARGET_FILE_NAME:velquin_stand_in_core>")

velquin_win32_test(velquin_app_win32_tests
    SOURCES "${VELQUIN_ROOT}/app/common/shell/tests/win32/shell_registry_win32_test.cpp"
            "${VELQUIN_ROOT}/app/common/shell/auto_launch.cpp"
            "${VELQUIN_ROOT}/app/common/shell/protocol.cpp"
    DEPS win32_platform)

# The helper service as installed, for a stand-in core built for Windows: the tests register
# it with Wine's service manager and talk to it over loopback.
add_executable(velquin_helper_win32_test_core "${VELQUIN_ROOT}/helper/tests/win32/test_core_win32.cpp")
target_compile_options(velquin_helper_win32_test_core PRIVATE ${warnings})
target_link_options(velquin_helper_win32_test_core PRIVATE -static)
set(test_digest "${CMAKE_CURRENT_BINARY_DIR}/test_core_digest.cpp")
add_custom_command(OUTPUT "${test_digest}"
    COMMAND "${CMAKE_COMMAND}" -DCORE=$<TARGET_FILE:velquin_helper_win32_test_core>
            -DOUT=${test_digest} -P "${VELQUIN_HELPER_DIR}/cmake/core_digest.cmake"
    DEPENDS velquin_helper_win32_test_core "${VELQUIN_HELPER_DIR}/cmake/core_digest.cmake"
    COMMENT "Digest of the Windows test core")
add_executable(VelquinHelperServiceForTests
    ${VELQUIN_HELPER_SOURCES} "${VELQUIN_HELPER_DIR}/src/service/win32/os.cpp"
    "${VELQUIN_HELPER_DIR}/src/service/main.cpp" "${test_digest}")
target_compile_definitions(VelquinHelperServiceForTests PRIVATE WIN32_LEAN_AND_MEAN)
# The flags of VelquinHelperService, so that the two builds share their compiler cache.
target_compile_options(VelquinHelperServiceForTests PRIVATE ${warnings} -Wpedantic)
target_link_options(VelquinHelperServiceForTests PRIVATE -static)
target_link_libraries(VelquinHelperServiceForTests PRIVATE
    ws2_32 mswsock iphlpapi bcrypt advapi32 shell32)
velquin_win32_test(velquin_helper_win32_tests
    SOURCES "${VELQUIN_HELPER_DIR}/tests/win32/service_win32_test.cpp"
    DEPS ws2_32 advapi32 bcrypt)
add_dependencies(velquin_helper_win32_tests
    VelquinHelperServiceForTests velquin_helper_win32_test_core)
target_compile_definitions(velquin_helper_win32_tests PRIVATE
    VELQUIN_HELPER_BINARY="$<TARGET_FILE_NAME:VelquinHelperServiceForTests>"
    VELQUIN_HELPER_TEST_CORE="$<TARGET_FILE_NAME:velquin_helper_win32_test_core>")

# The app's sources without Qt that hold Windows halves: the helper's port, HTTP road and
# installation against the real helper service, the launch policy, the fingerprint's identity,
# the Windows version, the spill folder and the program folder.
velquin_win32_test(velquin_app_core_win32_tests
    SOURCES "${VELQUIN_ROOT}/app/core/desktop/tests/win32/helper_service_win32_test.cpp"
            "${VELQUIN_ROOT}/app/core/tests/win32/core_os_win32_test.cpp"
            "${VELQUIN_ROOT}/app/common/tests/win32/device_identifier_win32_test.cpp"
            "${VELQUIN_ROOT}/app/common/tests/win32/app_files_win32_test.cpp"
            "${VELQUIN_ROOT}/app/core/desktop/helper_http.cpp"
            "${VELQUIN_ROOT}/app/core/core_launch_policy_os.cpp"
            "${VELQUIN_ROOT}/app/core/core_spill_path.cpp"
            "${VELQUIN_ROOT}/app/core/windows_version.cpp"
            "${VELQUIN_ROOT}/app/common/device_identifier.cpp"
            "${VELQUIN_ROOT}/app/common/home_files.cpp"
            "${VELQUIN_ROOT}/app/common/util/executable_location.cpp"
    DEPS win32_platform_os mswsock bcrypt)
add_dependencies(velquin_app_core_win32_tests
    VelquinHelperServiceForTests velquin_helper_win32_test_core)
target_compile_definitions(velquin_app_core_win32_tests PRIVATE
    VELQUIN_HELPER_BINARY="$<TARGET_FILE_NAME:VelquinHelperServiceForTests>"
    VELQUIN_HELPER_TEST_CORE="$<TARGET_FILE_NAME:velquin_helper_win32_test_core>")

# The host program with the real plug-in registrations and a stand-in for the engine and the app
# (Qt for Windows, which they need, is not in Debian), started by the host tests.
add_executable(VelquinHostForTests
    "${VELQUIN_ROOT}/host/win32/main.cpp" "${VELQUIN_ROOT}/host/win32/engine_window.cpp"
    "${VELQUIN_ROOT}/host/win32/win32_window.cpp" "${VELQUIN_ROOT}/host/win32/utils.cpp"
    "${VELQUIN_ROOT}/host/win32/tests/engine_stand_in.cpp")
target_compile_options(VelquinHostForTests PRIVATE ${warnings} -municode)
target_link_options(VelquinHostForTests PRIVATE -static -municode -mwindows)
target_link_libraries(VelquinHostForTests PRIVATE win32_plugins)
velquin_win32_test(velquin_host_win32_tests
    SOURCES "${VELQUIN_ROOT}/host/win32/tests/host_win32_test.cpp" DEPS win32_platform)
add_dependencies(velquin_host_win32_tests VelquinHostForTests)
target_compile_definitions(velquin_host_win32_tests PRIVATE
    VELQUIN_HOST_FOR_TESTS="$<TARGET_FILE_NAME:VelquinHostForTests>")

# The list scripts/win32-test runs.
get_property(all_tests GLOBAL PROPERTY VELQUIN_WIN32_TESTS)
list(JOIN all_tests "\n" test_list)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/win32-tests.txt" CONTENT "${test_list}\n")

# The helper's /ping on a crowded TCP table (scripts/win32-test --bench).
add_executable(velquin_helper_ping_bench_win32
    "${VELQUIN_ROOT}/bench/win32/helper_ping_bench_win32.cpp")
target_compile_options(velquin_helper_ping_bench_win32 PRIVATE ${warnings})
target_link_options(velquin_helper_ping_bench_win32 PRIVATE -static)
target_link_libraries(velquin_helper_ping_bench_win32 PRIVATE ws2_32 advapi32 bcrypt iphlpapi)
add_dependencies(velquin_helper_ping_bench_win32
    VelquinHelperServiceForTests velquin_helper_win32_test_core)
target_compile_definitions(velquin_helper_ping_bench_win32 PRIVATE
    VELQUIN_HELPER_BINARY="$<TARGET_FILE_NAME:VelquinHelperServiceForTests>"
    VELQUIN_HELPER_TEST_CORE="$<TARGET_FILE_NAME:velquin_helper_win32_test_core>")
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/win32-benches.txt"
    CONTENT "velquin_helper_ping_bench_win32\n")
