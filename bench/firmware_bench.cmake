# firmware_page_bench: a 256 KiB flash through the firmware page next to the controller module.
if(QUILLON_GUI)
  add_executable(firmware_page_bench firmware_page_bench.cpp)
  target_link_libraries(firmware_page_bench PRIVATE krc_pages_firmware krc_sim krc_test_support
    krc_page_dialogs_recorder benchmark::benchmark)
  quillon_target_defaults(firmware_page_bench)
endif()
