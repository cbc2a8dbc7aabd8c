# shell_bench: start and idle figures of the manager next to a bare Qt window (a timed tool, run by
# hand: shell_bench [runs] | shell_bench --idle [seconds]).
if(QUILLON_GUI)
  add_executable(shell_bench shell_bench.cpp)
  target_link_libraries(shell_bench PRIVATE krc_app krc_sim)
  quillon_target_defaults(shell_bench)
  quillon_copy_branding(shell_bench)
endif()
