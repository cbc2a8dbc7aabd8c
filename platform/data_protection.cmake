# Protection of secrets in settings files (platform/data_protection.h), on OpenSSL's libcrypto,
# and the whole reads and writes on file descriptors it shares (platform/fd_io.h).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_sources(krc_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/data_protection.cpp ${CMAKE_CURRENT_LIST_DIR}/fd_io.cpp)
target_link_libraries(krc_platform PRIVATE OpenSSL::Crypto)
