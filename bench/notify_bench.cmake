# event_log_bench: building the event log page over a 10,000-line log and appending one event.
if(QUILLON_GUI)
  add_executable(event_log_bench event_log_bench.cpp)
  target_link_libraries(event_log_bench PRIVATE krc_pages_notify benchmark::benchmark)
  quillon_target_defaults(event_log_bench)
endif()
