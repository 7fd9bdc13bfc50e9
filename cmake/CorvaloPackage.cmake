# Layers are libraries (shared in Dev and Debug, static in Release: see CORVALO_SHARED_LAYERS);
# packages add their sources to one of them with one line.

set(CORVALO_INCLUDE_DIRS
  ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/packages/qe
  ${PROJECT_SOURCE_DIR}/packages/versioned
  ${PROJECT_SOURCE_DIR}/packages/vyk)

if(CORVALO_SHARED_LAYERS)
  set(CORVALO_LAYER_KIND SHARED)
else()
  set(CORVALO_LAYER_KIND STATIC)
endif()

# corvalo_layer(<target>): declares a layer library. Packages fill it later.
function(corvalo_layer target)
  add_library(${target} ${CORVALO_LAYER_KIND})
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

# Test code itself is compiled for a quick build (-Og: a third less compile time than -O2); what
# it tests keeps the layer's optimisation. SSE2 without contraction keeps float results identical.
function(corvalo_test_flags target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Dev>:-Og>)
  if(CORVALO_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The compiler cache can only hash a source that reads a precompiled header through the
    # preprocessor with this.
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# corvalo_test(<name> <sources...>): one GoogleTest executable registered with CTest.
# Every test links the test support library, which brings the platform up once and holds the
# fixtures that many binaries share (compiled once).
# SERIAL <gtest filter>: the matching tests run alone (those on the real clock, whose outcome
# depends on the host keeping pace), the binary's others in parallel as usual.
#
# GAME_RUNS marks a binary whose tests start the whole game: on a loaded host one such run takes
# minutes, so its tests get a longer time limit than the suite's default. Each counts as one
# processor when ctest fills its slots: most runs draw nothing, or only their last frames, and
# keep one thread busy, and a game takes less than 100 MB, so on two cores two run side by side.
# Under the sanitizers a game runs several times slower, and the longest test (the whole career
# ride, two runs side by side: one alone takes about 40 minutes there) outgrows an hour.
if(CORVALO_SANITIZE)
  set(CORVALO_GAME_RUN_TIMEOUT 7200)
else()
  set(CORVALO_GAME_RUN_TIMEOUT 1500)
endif()
function(corvalo_test name)
  cmake_parse_arguments(T "GAME_RUNS" "SERIAL" "" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE corvalo_testsupport)
  corvalo_test_flags(${name})
  if(CORVALO_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM corvalo_testpch)
  endif()
  # Each test binary gets its own scratch folder inside the build, so files tests name by a fixed
  # name do not collide with another build running the same tests; the test main also points the
  # process's temporary folder there.
  set(scratch ${CMAKE_BINARY_DIR}/test-tmp/${name})
  file(MAKE_DIRECTORY ${scratch})
  set(props ENVIRONMENT "TEST_TMPDIR=${scratch}")
  if(T_GAME_RUNS)
    list(APPEND props TIMEOUT ${CORVALO_GAME_RUN_TIMEOUT})
  endif()
  if(T_SERIAL)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES TEST_FILTER "-${T_SERIAL}"
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ${props})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES TEST_FILTER "${T_SERIAL}"
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ${props} RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ${props})
  endif()
  corvalo_relocate_test_paths_later(${name})
endfunction()

# Test binaries are given files of the checkout and the build as definitions
# (NAME="${PROJECT_SOURCE_DIR}/tools/disc"). Compiled in as they stand, those absolute paths would
# make every such source differ between clones and miss the compiler cache, so once the folders'
# CMakeLists have all run, each such definition becomes a call that resolves the path when the test
# runs (tests/support/TestPaths.h), relative to the checkout or the build.
# A deferred call reads its arguments when it runs: the target's name is written into it now.
function(corvalo_relocate_test_paths_later name)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL corvalo_relocate_test_paths [[${name}]])")
endfunction()

function(corvalo_relocate_test_paths name)
  get_target_property(defs ${name} COMPILE_DEFINITIONS)
  if(NOT defs)
    return()
  endif()
  set(out)
  set(moved OFF)
  foreach(def IN LISTS defs)
    if(def MATCHES "^([A-Za-z_][A-Za-z_0-9]*)=\"(.*)\"$")
      set(key ${CMAKE_MATCH_1})
      set(value ${CMAKE_MATCH_2})
      if(value MATCHES "^\\$<TARGET_FILE:([^>]+)>$")
        set(def "${key}=::corvalo::test::BuildPath(\"$<PATH:RELATIVE_PATH,${value},${CMAKE_BINARY_DIR}>\")")
        set(moved ON)
      else()
        cmake_path(NORMAL_PATH value)
        # The build folder is usually inside the checkout: try it first.
        foreach(root BuildPath SourcePath)
          if(root STREQUAL BuildPath)
            set(dir ${CMAKE_BINARY_DIR})
          else()
            set(dir ${PROJECT_SOURCE_DIR})
          endif()
          cmake_path(IS_PREFIX dir "${value}" NORMALIZE inside)
          if(inside)
            file(RELATIVE_PATH rel ${dir} ${value})
            set(def "${key}=::corvalo::test::${root}(\"${rel}\")")
            set(moved ON)
            break()
          endif()
        endforeach()
      endif()
    endif()
    list(APPEND out "${def}")
  endforeach()
  if(moved)
    set_target_properties(${name} PROPERTIES COMPILE_DEFINITIONS "${out}")
    # The precompiled header brings the declarations; without it they are read first.
    get_target_property(reuse ${name} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT reuse)
      target_compile_options(${name} PRIVATE "SHELL:-include tests/support/TestPaths.h")
    endif()
  endif()
endfunction()

# corvalo_bench(<name> <sources...> [CLOCK Real]): one Google Benchmark executable under bench/,
# built by `make bench` (not by `make test`). Its main comes from the bench support library, on the
# virtual clock unless CLOCK Real.
function(corvalo_bench name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CLOCK" "")
  find_package(benchmark REQUIRED)
  add_executable(${name} EXCLUDE_FROM_ALL ${arg_UNPARSED_ARGUMENTS})
  if(arg_CLOCK STREQUAL "Real")
    target_link_libraries(${name} PRIVATE corvalo_benchmain_real)
  else()
    target_link_libraries(${name} PRIVATE corvalo_benchmain)
  endif()
  target_link_libraries(${name} PRIVATE corvalo_game benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY CORVALO_BENCHES ${name})
endfunction()
