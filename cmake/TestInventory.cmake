# The inventory of the test suite, for the test command's check that a run ran the whole suite:
# `quillon-test-inventory.txt` in the build folder names every test program whose tests are
# discovered at build time ("program <file>") and every test added by name ("test <name>").
# Nothing in it is kept by hand: it is read from the folders' test registrations when CMake
# configures. A build without the tests has no inventory, so the check fails there too.
set(QUILLON_TEST_INVENTORY "${CMAKE_BINARY_DIR}/quillon-test-inventory.txt")

function(_quillon_collect_tests dir out_lines)
  set(lines)
  get_property(plain DIRECTORY "${dir}" PROPERTY TESTS)
  foreach(name IN LISTS plain)
    list(APPEND lines "test ${name}")
  endforeach()
  get_property(includes DIRECTORY "${dir}" PROPERTY TEST_INCLUDE_FILES)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(binary_dir DIRECTORY "${dir}" PROPERTY BINARY_DIR)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND "${binary_dir}/${target}[1]_include.cmake" IN_LIST includes)
      list(APPEND lines "program $<TARGET_FILE:${target}>")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _quillon_collect_tests("${sub}" sub_lines)
    list(APPEND lines ${sub_lines})
  endforeach()
  set(${out_lines} "${lines}" PARENT_SCOPE)
endfunction()

function(quillon_write_test_inventory)
  if(NOT QUILLON_TESTS)
    file(REMOVE "${QUILLON_TEST_INVENTORY}")
    return()
  endif()
  _quillon_collect_tests("${PROJECT_SOURCE_DIR}" lines)
  list(JOIN lines "\n" text)
  file(GENERATE OUTPUT "${QUILLON_TEST_INVENTORY}" CONTENT "${text}\n")
endfunction()
