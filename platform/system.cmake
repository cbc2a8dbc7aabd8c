# System services of the platform layer (platform/system.h): rescan, reboot, single-instance
# lock, tray test. The Linux backends talk D-Bus through sd-bus and X11 through xcb.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUILLON_SDBUS REQUIRED IMPORTED_TARGET GLOBAL libsystemd)
pkg_check_modules(QUILLON_XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)
target_sources(krc_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_linux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/manager_presence.cpp
)
target_link_libraries(krc_platform PRIVATE PkgConfig::QUILLON_SDBUS PkgConfig::QUILLON_XCB)
