# Protection of secrets in settings files (platform/data_protection.h), on OpenSSL's libcrypto.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_sources(krc_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/data_protection.cpp)
target_link_libraries(krc_platform PRIVATE OpenSSL::Crypto)
