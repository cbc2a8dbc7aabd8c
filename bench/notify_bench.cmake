# Benchmarks that build pages share one main(): an offscreen application with the resources loaded.
if(QUILLON_GUI)
  add_library(krc_bench_widgets_main STATIC widgets_bench_main.cpp)
  target_link_libraries(krc_bench_widgets_main PUBLIC krc_resources Qt6::Widgets benchmark::benchmark)
  quillon_target_defaults(krc_bench_widgets_main)
endif()
# event_log_bench: building the event log page over a 10,000-line log and appending one event.
if(QUILLON_GUI)
  add_executable(event_log_bench event_log_bench.cpp)
  target_link_libraries(event_log_bench PRIVATE krc_pages_notify krc_bench_widgets_main)
  quillon_target_defaults(event_log_bench)
endif()
