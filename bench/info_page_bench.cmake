# info_page_bench: the information page's full refresh for four controllers of five disks.
if(QUILLON_GUI)
  add_executable(info_page_bench info_page_bench.cpp)
  target_include_directories(info_page_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/pages/chart ${PROJECT_SOURCE_DIR})
  target_link_libraries(info_page_bench PRIVATE krc_pages_info krc_bench_widgets_main)
  quillon_target_defaults(info_page_bench)
endif()
