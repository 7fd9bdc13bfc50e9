# Layers are static libraries; packages add their sources to one of them with one line.

set(CORVALO_INCLUDE_DIRS
  ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/packages/qe
  ${PROJECT_SOURCE_DIR}/packages/versioned
  ${PROJECT_SOURCE_DIR}/packages/vyk)

# corvalo_layer(<target>): declares a layer library. Packages fill it later.
function(corvalo_layer target)
  add_library(${target} STATIC)
  target_include_directories(${target} PUBLIC ${CORVALO_INCLUDE_DIRS})
  if(CORVALO_UNITY AND NOT target STREQUAL corvalo_platform)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# corvalo_package(<platform|engine|game> <sources...>): adds a package's sources to its layer.
function(corvalo_package layer)
  set(srcs)
  foreach(src IN LISTS ARGN)
    list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  endforeach()
  target_sources(corvalo_${layer} PRIVATE ${srcs})
endfunction()

# corvalo_unity_alone(<platform|engine|game> <sources...>): sources of a package that the unity
# build compiles on their own, because their file-local names (a plug-in's tables, small helpers)
# repeat those of other sources of the same package.
function(corvalo_unity_alone layer)
  foreach(src IN LISTS ARGN)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${src} TARGET_DIRECTORY corvalo_${layer}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# corvalo_test(<name> <sources...>): one GoogleTest executable registered with CTest.
# Every test links the test support library, which brings the platform up once.
function(corvalo_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE corvalo_testsupport)
  # Each test binary gets its own scratch folder inside the build, so files tests name by a fixed
  # name do not collide with another build running the same tests.
  set(scratch ${CMAKE_BINARY_DIR}/test-tmp/${name})
  file(MAKE_DIRECTORY ${scratch})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "TEST_TMPDIR=${scratch}")
endfunction()

# corvalo_serial_test(<name> <sources...>): a test binary whose tests run alone, for runs of the
# executable whose console timing must not depend on what else the machine is running.
function(corvalo_serial_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE corvalo_testsupport)
  set(scratch ${CMAKE_BINARY_DIR}/test-tmp/${name})
  file(MAKE_DIRECTORY ${scratch})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "TEST_TMPDIR=${scratch}" RUN_SERIAL TRUE)
endfunction()

# corvalo_bench(<name> <sources...>): one Google Benchmark executable under bench/.
function(corvalo_bench name)
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE corvalo_game benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY CORVALO_BENCHES ${name})
endfunction()
