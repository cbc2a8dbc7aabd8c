# Tests of the system services (platform/system.h) and of the transport's system utilities.
add_executable(platform_system_tests system_lock_test.cpp system_services_test.cpp)
target_link_libraries(platform_system_tests PRIVATE krc_transport krc_platform PkgConfig::QUILLON_SDBUS
  GTest::gtest_main)
quillon_target_defaults(platform_system_tests)
gtest_discover_tests(platform_system_tests DISCOVERY_TIMEOUT 60)
