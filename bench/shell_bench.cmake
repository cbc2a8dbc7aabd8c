# shell_bench: start, idle and per-window memory figures of the manager next to bare Qt windows (a
# timed tool, run by hand: shell_bench [runs] | --idle [seconds] | --idle-demo [seconds] |
# --windows [count] | --movies [seconds] | --frame-cost [frames] | --mail [outcomes]; under X11: QT_QPA_PLATFORM=xcb xvfb-run -a shell_bench ...).
if(QUILLON_GUI)
  add_executable(shell_bench shell_bench.cpp)
  target_link_libraries(shell_bench PRIVATE krc_app krc_sim krc_imagegen_lib)
  quillon_target_defaults(shell_bench)
  quillon_copy_branding(shell_bench)
endif()
