# Tests of the application shell: start-up, main window, monitor thread, state processing and
# event presentation, headless against the in-process emulator.
add_executable(shell_tests
  shell_fixture.h
  shell_startup_test.cpp
  shell_window_test.cpp
  shell_state_test.cpp
  shell_events_test.cpp
  shell_monitor_test.cpp
  shell_config_test.cpp
  shell_identity_test.cpp
  manager_presence_test.cpp)
set_target_properties(shell_tests PROPERTIES AUTOMOC ON)
target_compile_definitions(shell_tests PRIVATE
  QUILLON_BRANDING_DIR="${QUILLON_BRANDING_DIR}")
target_link_libraries(shell_tests PRIVATE krc_app krc_sim krc_imagegen_lib krc_test_support krc_test_smtp_server qt_gtest_main_widgets
  Qt6::Test Qt6::Network)
add_dependencies(shell_tests krc_pictures)
quillon_target_defaults(shell_tests)
gtest_discover_tests(shell_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
