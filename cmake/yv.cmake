# Build rules shared by every directory: deliverable libraries, plug-ins,
# stand-ins of outside libraries, tests and benchmarks.

# yv_library(<name> SOURCES ... [LINKS <deliverable names>] [SYSTEM <libs>])
# Builds libyv<name>.so.u64 (SONAME the same, RUNPATH $ORIGIN). LINKS names
# the deliverables of its line without the "libyv" prefix, and the needed-
# library list is exactly that: --no-as-needed keeps every one, and the
# deliverables check compares the ELF entries against it.
function(yv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;SYSTEM" ${ARGN})
  set(t yv${name})
  add_library(${t} SHARED ${A_SOURCES})
  set_target_properties(${t} PROPERTIES
    PREFIX "lib" OUTPUT_NAME "yv${name}" SUFFIX ".so.u64"
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN" BUILD_RPATH_USE_ORIGIN ON)
  target_include_directories(${t} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_options(${t} PRIVATE -Wl,--no-as-needed -Wl,--enable-new-dtags -Wl,-z,defs)
  target_link_libraries(${t} PRIVATE yvcommon)
  # Linked privately so that a library's own dependencies stay out of its
  # users' needed lists; the headers still reach the users.
  foreach(l ${A_LINKS})
    target_link_libraries(${t} PRIVATE yv${l})
    target_include_directories(${t} PUBLIC $<TARGET_PROPERTY:yv${l},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  if(A_SYSTEM)
    target_link_libraries(${t} PRIVATE ${A_SYSTEM})
  endif()
  set_target_properties(${t} PROPERTIES YV_LINKS "${A_LINKS}")
  string(REPLACE ";" "," links "${A_LINKS}")
  set_property(GLOBAL APPEND PROPERTY YV_DELIVERABLES "${name}=${links}")
endfunction()

# A stand-in for a library outside the system: same file naming, no check of
# its needed list (it imitates a maker's library, not one of ours).
function(yv_standin name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;SYSTEM" ${ARGN})
  set(t yv${name})
  add_library(${t} SHARED ${A_SOURCES})
  set_target_properties(${t} PROPERTIES
    PREFIX "lib" OUTPUT_NAME "yv${name}" SUFFIX ".so.u64"
    BUILD_RPATH "$ORIGIN" BUILD_RPATH_USE_ORIGIN ON)
  target_include_directories(${t} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${t} PRIVATE yvcommon)
  foreach(l ${A_LINKS})
    target_link_libraries(${t} PUBLIC yv${l})
  endforeach()
  if(A_SYSTEM)
    target_link_libraries(${t} PRIVATE ${A_SYSTEM})
  endif()
endfunction()

# yv_test(<name> SOURCES ... LINKS <targets>)
# One GoogleTest executable; every test case becomes a CTest test that runs in
# a fresh temporary working directory (testing/yvtest_main.cpp).
function(yv_test name)
  if(NOT YV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${YV_LIBDIR}")
  target_link_options(${name} PRIVATE -Wl,--enable-new-dtags -rdynamic)
  target_link_libraries(${name} PRIVATE yvtestmain yvcommon ${A_LINKS})
  set_property(GLOBAL APPEND PROPERTY YV_PROGRAMS ${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "YV_LIBDIR=${YV_LIBDIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
               TIMEOUT 120)
endfunction()

# yv_benchmark(<name> SOURCES ... LINKS <targets>): Google Benchmark programs,
# built on request and never run as tests.
function(yv_benchmark name)
  if(NOT YV_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${YV_LIBDIR}")
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main yvcommon ${A_LINKS})
  set_property(GLOBAL APPEND PROPERTY YV_PROGRAMS ${name})
endfunction()

# Libraries link their deliverables privately, so a program (test, benchmark,
# tool) that calls into the whole stack links the closure itself. Runs once,
# after every directory is known.
function(yv_link_closures)
  get_property(programs GLOBAL PROPERTY YV_PROGRAMS)
  foreach(p ${programs})
    get_target_property(direct ${p} LINK_LIBRARIES)
    set(todo ${direct})
    set(seen "")
    while(todo)
      list(POP_FRONT todo l)
      if(NOT TARGET ${l} OR l IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${l})
      get_target_property(more ${l} YV_LINKS)
      if(more)
        foreach(m ${more})
          list(APPEND todo yv${m})
        endforeach()
      endif()
    endwhile()
    foreach(l ${seen})
      get_target_property(type ${l} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" AND NOT l IN_LIST direct)
        target_link_libraries(${p} PRIVATE ${l})
      endif()
    endforeach()
  endforeach()
endfunction()

# yv_program(<name> SOURCES ... LINKS <targets>): a command-line tool or
# example program, with the libraries found beside it at run time.
function(yv_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${YV_LIBDIR}")
  target_link_options(${name} PRIVATE -Wl,--enable-new-dtags -rdynamic)
  target_link_libraries(${name} PRIVATE yvcommon ${A_LINKS})
  set_property(GLOBAL APPEND PROPERTY YV_PROGRAMS ${name})
endfunction()

# Checks every built deliverable: file name, SONAME, RUNPATH and that its
# needed system-library entries are exactly the deliverables its line lists.
function(yv_deliverables_check)
  get_property(list GLOBAL PROPERTY YV_DELIVERABLES)
  set(spec "")
  foreach(e ${list})
    string(APPEND spec "${e}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/deliverables.txt CONTENT "${spec}")
  add_test(NAME deliverables
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/check_deliverables.sh ${CMAKE_BINARY_DIR}/deliverables.txt ${YV_LIBDIR})
endfunction()
