# Tests of the secret protection of the settings files (platform/data_protection.h).
add_executable(data_protection_tests data_protection_test.cpp)
target_link_libraries(data_protection_tests PRIVATE krc_platform krc_test_support GTest::gtest_main)
quillon_target_defaults(data_protection_tests)
gtest_discover_tests(data_protection_tests DISCOVERY_TIMEOUT 60)
