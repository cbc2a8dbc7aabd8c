# Tests of the application shell: start-up, main window, monitor thread, state processing and
# event presentation, headless against the in-process emulator.
add_executable(shell_tests
  shell_fixture.h
  probe_process.h
  shell_startup_test.cpp
  shell_window_test.cpp
  shell_state_test.cpp
  shell_events_test.cpp
  shell_event_texts_test.cpp
  shell_monitor_test.cpp
  shell_config_test.cpp
  shell_identity_test.cpp
  shell_watch_test.cpp
  manager_presence_test.cpp
  shell_exit_test.cpp)
set_target_properties(shell_tests PROPERTIES AUTOMOC ON)
target_compile_definitions(shell_tests PRIVATE
  QUILLON_BRANDING_DIR="${QUILLON_BRANDING_DIR}"
  QUILLON_START_PROBE="$<TARGET_FILE:shell_start_probe>")
target_link_libraries(shell_tests PRIVATE krc_app krc_sim krc_imagegen_lib krc_test_support krc_test_smtp_server qt_gtest_main_widgets
  Qt6::Test Qt6::Network PkgConfig::QUILLON_SDBUS)
add_dependencies(shell_tests krc_pictures shell_start_probe)
quillon_target_defaults(shell_tests)
gtest_discover_tests(shell_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The manager's run in a process of its own, which the start-up tests start and signal.
add_executable(shell_start_probe start_probe.cpp)
target_link_libraries(shell_start_probe PRIVATE krc_app krc_sim)
add_dependencies(shell_start_probe krc_pictures)
quillon_target_defaults(shell_start_probe)

# The main window with its tray, driven line by line, for scripts/stacking-check.sh (not a test of
# its own: the script runs it under a virtual X server with a window manager and a tray).
add_executable(shell_stacking_check stacking_check.cpp)
target_compile_definitions(shell_stacking_check PRIVATE QUILLON_BRANDING_DIR="${QUILLON_BRANDING_DIR}")
target_link_libraries(shell_stacking_check PRIVATE krc_app krc_sim)
add_dependencies(shell_stacking_check krc_pictures)
quillon_target_defaults(shell_stacking_check)
