# Build rules shared by every directory: deliverable libraries, plug-ins,
# stand-ins of outside libraries, tests and benchmarks.

# The fuzz targets (yv_fuzz below) learn from the coverage of the libraries
# they call: under clang with the sanitizers and the tests, every file gets
# the coverage hooks. libFuzzer's runtime in a fuzz target takes them; in any
# other program the sanitizer runtime's empty defaults do.
if(YV_SANITIZE AND YV_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The ThreadSanitizer build (YV_SANITIZE=thread, YV_TSAN here) builds and
# runs only the tests of the folders that start threads or serve clients:
# testing/tsan.txt names them, one source folder a line (its sub-folders
# included). Their test programs, and what they link, are the target
# yv_tsan; their tests carry the CTest label "tsan" (ctest -L tsan). A
# report fails the test (halt_on_error); testing/tsan.supp silences only
# what lies outside this code. The other folders configure as ever but
# build nothing and register no test.
set(YV_TSAN_OPTIONS "halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/testing/tsan.supp")
if(YV_TSAN AND YV_TESTS)
  file(STRINGS ${CMAKE_SOURCE_DIR}/testing/tsan.txt yv_tsan_lines REGEX "^[ \t]*[^# \t]")
  set(YV_TSAN_DIRS "")
  foreach(l ${yv_tsan_lines})
    string(STRIP "${l}" l)
    string(REGEX REPLACE "/+$" "" l "${l}")
    list(APPEND YV_TSAN_DIRS ${l})
  endforeach()
  add_custom_target(yv_tsan)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/testing/tsan.txt)
endif()

# yv_tsan_listed(<out>): whether the ThreadSanitizer build covers the current
# source folder (always false in any other build).
function(yv_tsan_listed out)
  set(r OFF)
  if(YV_TSAN AND YV_TESTS)
    file(RELATIVE_PATH here ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(d ${YV_TSAN_DIRS})
      if(here STREQUAL d OR here MATCHES "^${d}/")
        set(r ON)
      endif()
    endforeach()
  endif()
  set(${out} ${r} PARENT_SCOPE)
endfunction()

# yv_tsan_covers(<test> [<targets> ...]): a test added with add_test in a
# folder of testing/tsan.txt runs under ThreadSanitizer too, with the
# targets it runs built by yv_tsan. Nothing in any other build or folder.
function(yv_tsan_covers test)
  yv_tsan_listed(listed)
  if(listed)
    set_property(TEST ${test} APPEND PROPERTY LABELS tsan)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "TSAN_OPTIONS=${YV_TSAN_OPTIONS}")
    foreach(t ${ARGN})
      add_dependencies(yv_tsan ${t})
    endforeach()
  endif()
endfunction()

# The exports that stay replaceable through the dynamic linker, by library
# (cmake/interposable.txt). Every other call a library makes to its own
# exports binds locally, so two libraries defining one name (two drivers in one
# process) each run their own bodies. The exported data of a linked library
# stays preemptible: a program linked against it may hold a copy of a variable
# (a copy relocation), and the library must use that one. A plug-in is only
# reached through dlsym, so its data binds locally as well: two drivers each
# keep their own reply buffer.
function(yv_dynamic_list name out)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/interposable.txt lines REGEX "^[^#]")
  set(syms "")
  foreach(l ${lines})
    string(REGEX MATCHALL "[^ \t]+" w "${l}")
    list(GET w 0 lib)
    list(GET w 1 sym)
    if(lib STREQUAL name)
      string(APPEND syms "  ${sym};\n")
    endif()
  endforeach()
  if(syms STREQUAL "")
    set(syms "  yv_nothing_replaceable;\n")
  endif()
  set(f ${CMAKE_BINARY_DIR}/dynlist/${name}.list)
  file(CONFIGURE OUTPUT ${f} CONTENT "{\n${syms}};\n")
  set(${out} ${f} PARENT_SCOPE)
endfunction()

# Options every shared library of ours links with: `-z defs` (every symbol
# found at link time) except where clang's sanitizer runtime lives only in the
# program, and the binding rule above. PROCESS names symbols the library finds
# in the process instead, in no library of its needed list (the console
# library the POS loads): the library then links without `-z defs`, and right
# after the link a throw-away program is linked against it with exactly these
# names defined, which fails when any other name of the library is left
# undefined (cmake/check_process_names.sh).
function(yv_shared_link_options t name)
  cmake_parse_arguments(A "PLUGIN" "" "PROCESS" ${ARGN})
  yv_dynamic_list(${name} list)
  target_link_options(${t} PRIVATE -Wl,--enable-new-dtags -Wl,--dynamic-list=${list})
  if(NOT A_PLUGIN)
    target_link_options(${t} PRIVATE -Wl,--dynamic-list-data)
  endif()
  set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS ${list})
  if(NOT ((YV_SANITIZE OR YV_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    if(A_PROCESS)
      add_custom_command(TARGET ${t} POST_BUILD
        COMMAND ${CMAKE_SOURCE_DIR}/cmake/check_process_names.sh ${CMAKE_C_COMPILER} $<TARGET_FILE:${t}>
                ${YV_LIBDIR} ${A_PROCESS}
        VERBATIM)
    else()
      target_link_options(${t} PRIVATE -Wl,-z,defs)
    endif()
  endif()
endfunction()

# yv_library(<name> [PLUGIN] SOURCES ... [LINKS <deliverable names>] [SYSTEM <libs>]
#            [HEADERS <public headers>] [PROCESS <symbols>])
# PLUGIN: a library only ever loaded by file name (its deliverable line says
# "plug-in"): drivers, emulators, wrappers.
# PROCESS: the symbols bound from the process rather than through the needed
# list (see yv_shared_link_options); every other one is still checked.
# Builds libyv<name>.so.u64 (SONAME the same, RUNPATH $ORIGIN). LINKS names
# the deliverables of its line without the "libyv" prefix, and the needed-
# library list is exactly that: --no-as-needed keeps every one, and the
# deliverables check compares the ELF entries against it. The library is
# installed into <prefix>/lib with its public headers (by default every *.h
# of its directory) into <prefix>/include/yv.
function(yv_library name)
  cmake_parse_arguments(A "PLUGIN" "" "SOURCES;LINKS;SYSTEM;HEADERS;PROCESS" ${ARGN})
  set(t yv${name})
  add_library(${t} SHARED ${A_SOURCES})
  set_target_properties(${t} PROPERTIES
    PREFIX "lib" OUTPUT_NAME "yv${name}" SUFFIX ".so.u64"
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
  target_include_directories(${t} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_options(${t} PRIVATE -Wl,--no-as-needed)
  if(A_PLUGIN)
    yv_shared_link_options(${t} ${name} PLUGIN PROCESS ${A_PROCESS})
  else()
    yv_shared_link_options(${t} ${name} PROCESS ${A_PROCESS})
  endif()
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
  set_target_properties(${t} PROPERTIES YV_LINKS "${A_LINKS}" YV_PROCESS "${A_PROCESS}")
  string(REPLACE ";" "," links "${A_LINKS}")
  if(A_PLUGIN)
    set_property(GLOBAL APPEND PROPERTY YV_DELIVERABLES "${name}=${links}=plugin")
  else()
    set_property(GLOBAL APPEND PROPERTY YV_DELIVERABLES "${name}=${links}=")
  endif()
  install(TARGETS ${t} LIBRARY DESTINATION lib)
  if(NOT A_HEADERS)
    file(GLOB A_HEADERS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  yv_public_headers(${A_HEADERS})
endfunction()

# yv_public_headers(<files>): installs C headers of the interface into
# <prefix>/include/yv (for headers of internal libraries that the POS still
# needs, such as the answer codes of the engine). The installation test
# compiles each one alone as C11 and as C++17.
function(yv_public_headers)
  foreach(h ${ARGN})
    get_filename_component(abs ${h} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    install(FILES ${abs} DESTINATION include/yv)
    set_property(GLOBAL APPEND PROPERTY YV_HEADERS ${abs})
  endforeach()
endfunction()

# A stand-in for a library outside the system (a maker's library, a device
# SDK): built for the tests, never installed, never checked as a deliverable.
#   yv_standin(<name> SOURCES ...)               builds libyv<name>.so.u64
#   yv_standin(<name> FILE <file> SOURCES ...)   builds <file> with SONAME <file>
#                                                ("libbemafiscal.so.7"), target yv<name>
# Either way it lands in the library folder, where the libraries that load it
# by file name find it through their RUNPATH.
function(yv_standin name)
  cmake_parse_arguments(A "" "FILE" "SOURCES;LINKS;SYSTEM" ${ARGN})
  set(t yv${name})
  add_library(${t} SHARED ${A_SOURCES})
  if(A_FILE)
    # CMake names the SONAME after the file; keep the whole name as given.
    set_target_properties(${t} PROPERTIES PREFIX "" OUTPUT_NAME "${A_FILE}" SUFFIX "")
  else()
    set_target_properties(${t} PROPERTIES PREFIX "lib" OUTPUT_NAME "yv${name}" SUFFIX ".so.u64")
  endif()
  set_target_properties(${t} PROPERTIES BUILD_RPATH "$ORIGIN" BUILD_RPATH_USE_ORIGIN ON)
  target_include_directories(${t} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${t} PRIVATE yvcommon)
  foreach(l ${A_LINKS})
    target_link_libraries(${t} PUBLIC yv${l})
  endforeach()
  if(A_SYSTEM)
    target_link_libraries(${t} PRIVATE ${A_SYSTEM})
  endif()
  set_property(GLOBAL APPEND PROPERTY YV_STANDINS ${t})
endfunction()

# Programs reach the variables of our libraries through the GOT, never by
# copy relocation: a plug-in's variables bind inside the plug-in, and a copy
# in the program would be a second object.
# A program keeps every library it links (--no-as-needed), in every build
# type: the compiler adds --as-needed to links without the sanitizers, which
# would drop a library that only other libraries call (the console library
# whose names libyvconwin takes from the process, a weakly called helper),
# and the program would then fail to link or call through a null pointer.
function(yv_program_options name)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIC)
  target_link_options(${name} PRIVATE -Wl,--no-as-needed)
  if(YV_SANITIZE)
    target_link_libraries(${name} PRIVATE yvasanoptions)
  endif()
endfunction()

# yv_test(<name> SOURCES ... LINKS <targets>)
# One GoogleTest executable; every test case becomes a CTest test that runs in
# a fresh temporary working directory (testing/yvtest_main.cpp). The time-out
# only catches a hung test: generous, so that a loaded two-core machine
# running the suite side by side never reaches it.
function(yv_test name)
  if(NOT YV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  yv_program_options(${name})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${YV_LIBDIR}")
  target_link_options(${name} PRIVATE -Wl,--enable-new-dtags -rdynamic)
  target_link_libraries(${name} PRIVATE yvtestmain yvcommon ${A_LINKS})
  target_precompile_headers(${name} REUSE_FROM yvtestmain)
  set_property(GLOBAL APPEND PROPERTY YV_PROGRAMS ${name})
  set(label_list "")
  if(YV_TSAN)
    yv_tsan_listed(listed)
    if(NOT listed)
      return()
    endif()
    add_dependencies(yv_tsan ${name})
    list(APPEND label_list tsan)
  endif()
  # A program of the answer-mutation, refused-call, stream-fault or
  # settings rig carries its rig's name as a label: `ctest -L mutacao` (or
  # `-L recusa`, `-L fluxo`, `-L ajustes`) runs every table and every day of
  # the tree. The stream-fault rig's coverage test lists the tests of its
  # programs.
  foreach(rig mutacao recusa fluxo ajustes)
    if("yv${rig}" IN_LIST A_LINKS)
      list(APPEND label_list ${rig})
      set_property(GLOBAL APPEND PROPERTY YV_RIG_PROGRAMS_${rig} ${name})
    endif()
  endforeach()
  set(labels "")
  if(label_list)
    set(labels " LABELS \"${label_list}\"")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
  # The test cases are known only when CTest lists them, and the variables
  # are one list (given to PROPERTIES above each but the first would be read
  # as a property name): a file CTest reads after the program's list sets
  # them.
  set(f ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${f}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"YV_LIBDIR=${YV_LIBDIR};"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=1;"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TSAN_OPTIONS=${YV_TSAN_OPTIONS}\"${labels})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${f})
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
  yv_program_options(${name})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${YV_LIBDIR}")
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main yvcommon ${A_LINKS})
  set_property(GLOBAL APPEND PROPERTY YV_PROGRAMS ${name})
endfunction()

# yv_closure(<out> <targets>): the targets and every deliverable they link,
# through the LINKS of each (targets that do not exist are left out).
function(yv_closure out)
  set(todo ${ARGN})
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
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Libraries link their deliverables privately, so a program (test, benchmark,
# tool) that calls into the whole stack links the closure itself. Runs once,
# after every directory is known.
function(yv_link_closures)
  get_property(programs GLOBAL PROPERTY YV_PROGRAMS)
  foreach(p ${programs})
    get_target_property(direct ${p} LINK_LIBRARIES)
    yv_closure(seen ${direct})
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
  yv_program_options(${name})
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
    COMMAND python3 ${CMAKE_SOURCE_DIR}/cmake/check_deliverables.py ${CMAKE_BINARY_DIR}/deliverables.txt ${YV_LIBDIR}
            ${CMAKE_SOURCE_DIR}/cmake/interposable.txt)
endfunction()

# yv_fuzz(<name> SOURCES ... LINKS <targets> [DICT <file>] [SECONDS <n>])
# A libFuzzer target beside the parser it feeds, with its seed corpus in the
# folder "corpus" beside it (regression inputs of past findings included).
# Under clang the target is built by the ordinary build (sanitizers on when
# YV_SANITIZE is); under another compiler the first fuzz test builds every
# target once in a clang build of its own (<build>/fuzz). CTest runs each
# target for SECONDS (default 8) through testing/fuzz/yvfuzz.sh, which skips
# (77) where clang or its fuzzer runtime is missing; scripts/fuzz.sh runs them
# for as long as asked.
function(yv_fuzz name)
  # libFuzzer's targets belong to the address-sanitized builds.
  if(NOT YV_TESTS OR YV_TSAN)
    return()
  endif()
  cmake_parse_arguments(A "" "DICT;SECONDS" "SOURCES;LINKS" ${ARGN})
  if(NOT A_SECONDS)
    set(A_SECONDS 8)
  endif()
  set(runner ${CMAKE_SOURCE_DIR}/testing/fuzz/yvfuzz.sh)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  set(dict "")
  if(A_DICT)
    get_filename_component(dict ${A_DICT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES BUILD_RPATH "${YV_LIBDIR}")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer -Wl,--enable-new-dtags -rdynamic)
    target_link_libraries(${name} PRIVATE yvcommon ${A_LINKS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/testing/fuzz ${CMAKE_SOURCE_DIR}/testing)
    set_property(GLOBAL APPEND PROPERTY YV_PROGRAMS ${name})
    if(NOT TARGET yv_fuzzers)
      add_custom_target(yv_fuzzers)
    endif()
    add_dependencies(yv_fuzzers ${name})
    set(binary $<TARGET_FILE:${name}>)
  else()
    set(binary ${CMAKE_BINARY_DIR}/fuzz/bin/${name})
    get_property(have GLOBAL PROPERTY YV_FUZZ_BUILD_TEST)
    if(NOT have)
      set_property(GLOBAL PROPERTY YV_FUZZ_BUILD_TEST ON)
      string(REPLACE ";" "," only "${YV_ONLY}")
      add_test(NAME fuzz_build COMMAND ${runner} build ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/fuzz "${only}")
      set_tests_properties(fuzz_build PROPERTIES FIXTURES_SETUP yv_fuzz_build SKIP_RETURN_CODE 77
                           TIMEOUT 1800 LABELS fuzz)
    endif()
  endif()
  add_test(NAME ${name} COMMAND ${runner} run ${binary} ${corpus} ${A_SECONDS} "${dict}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS fuzz)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED yv_fuzz_build)
  endif()
  # The list scripts/fuzz.sh runs from: name, program, seed corpus, dictionary.
  get_property(listed GLOBAL PROPERTY YV_FUZZ_LISTED)
  if(NOT listed)
    set_property(GLOBAL PROPERTY YV_FUZZ_LISTED ON)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "")
  endif()
  file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name} ${YV_BINDIR}/${name} ${corpus} ${dict}\n")
endfunction()

# What lets a program find the installed set, each file reporting the
# project's version: lib/pkgconfig/yv.pc for pkg-config and lib/cmake/yv for
# find_package(yv), both relocatable (each finds the prefix from where it
# lies), and the example programs of a POS in share/yv/examples.
# yv.pc and the target yv::yv give the include folder and the link line of
# a POS driving a fiscal printer: the shared fiscal-printer library, the
# fiscal log, the persistent blocks and the money values; every library that
# is linked (not loaded) has its own module yv-<name>.pc and its own target
# yv::<name>, the same set in both. Runs once, after every directory is known.
function(yv_package_files)
  set(pos_libs fpshared fplog nvblock fixval0)
  get_property(list GLOBAL PROPERTY YV_DELIVERABLES)
  set(linked "")
  foreach(e ${list})
    if(NOT e MATCHES "=plugin$")
      string(REGEX REPLACE "=.*" "" name "${e}")
      list(APPEND linked ${name})
    endif()
  endforeach()
  list(SORT linked)
  set(pos_line "")
  set(pos_targets "")
  foreach(l ${pos_libs})
    string(APPEND pos_line " -l:libyv${l}.so.u64")
    list(APPEND pos_targets yv::${l})
  endforeach()

  set(dir ${CMAKE_BINARY_DIR}/package)
  file(CONFIGURE OUTPUT ${dir}/yv.pc @ONLY CONTENT [[
prefix=${pcfiledir}/../..
libdir=${prefix}/lib
includedir=${prefix}/include/yv

Name: yv
Description: Checkout middleware: the fiscal-printer interface and its foundation
Version: @PROJECT_VERSION@
Cflags: -I${includedir}
Libs: -L${libdir} -Wl,-rpath,${libdir}@pos_line@ -ldl
]])
  # One module a linked library: its include folder and its link line. The
  # libraries it needs in turn are found beside it (RUNPATH $ORIGIN), and by
  # the link through the run path given.
  set(modules ${dir}/yv.pc)
  # What a program linking each library must define itself: the names the
  # library and those it links find in the process (the console's). The
  # installation test gives its programs these.
  set(process "")
  foreach(l ${linked})
    yv_closure(closure yv${l})
    set(names "")
    foreach(c ${closure})
      get_target_property(own ${c} YV_PROCESS)
      if(own)
        list(APPEND names ${own})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
    string(REPLACE ";" "," names "${names}")
    string(APPEND process "${l}=${names}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/process_names.txt "${process}")
  foreach(l ${linked})
    file(CONFIGURE OUTPUT ${dir}/yv-${l}.pc @ONLY CONTENT [[
prefix=${pcfiledir}/../..
libdir=${prefix}/lib
includedir=${prefix}/include/yv

Name: yv-@l@
Description: libyv@l@.so.u64 of the checkout middleware
Version: @PROJECT_VERSION@
Cflags: -I${includedir}
Libs: -L${libdir} -Wl,-rpath,${libdir} -l:libyv@l@.so.u64
]])
    list(APPEND modules ${dir}/yv-${l}.pc)
  endforeach()
  string(REPLACE ";" " " linked_text "${linked}")
  string(REPLACE ";" " " pos_targets_text "${pos_targets}")
  file(CONFIGURE OUTPUT ${dir}/yvConfig.cmake @ONLY CONTENT [[
# The installed yv libraries (version @PROJECT_VERSION@), for find_package(yv):
#   yv::yv           the include folder and the link line of a fiscal POS
#                    (@pos_targets_text@)
#   yv::<name>       every library linked at build time, libyv<name>.so.u64
#                    (for pkg-config the module yv-<name>)
#   yv_INCLUDE_DIRS  the folder of the C headers
#   yv_LIBRARY_DIR   the folder of every library, where the plug-ins
#                    (drivers, emulators, wrappers) are loaded from by name
get_filename_component(_yv_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(yv_INCLUDE_DIRS "${_yv_prefix}/include/yv")
set(yv_LIBRARY_DIR "${_yv_prefix}/lib")
foreach(_yv_l @linked_text@)
  if(NOT TARGET yv::${_yv_l})
    add_library(yv::${_yv_l} SHARED IMPORTED)
    set_target_properties(yv::${_yv_l} PROPERTIES
      IMPORTED_LOCATION "${yv_LIBRARY_DIR}/libyv${_yv_l}.so.u64"
      IMPORTED_SONAME "libyv${_yv_l}.so.u64"
      INTERFACE_INCLUDE_DIRECTORIES "${yv_INCLUDE_DIRS}")
  endif()
endforeach()
if(NOT TARGET yv::yv)
  add_library(yv::yv INTERFACE IMPORTED)
  set_target_properties(yv::yv PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${yv_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "@pos_targets@;${CMAKE_DL_LIBS}")
endif()
unset(_yv_l)
unset(_yv_prefix)
]])
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(${dir}/yvConfigVersion.cmake COMPATIBILITY SameMajorVersion)
  install(FILES ${modules} DESTINATION lib/pkgconfig)
  install(FILES ${dir}/yvConfig.cmake ${dir}/yvConfigVersion.cmake DESTINATION lib/cmake/yv)
  install(FILES ${CMAKE_SOURCE_DIR}/examples/fiscal_day.c ${CMAKE_SOURCE_DIR}/examples/cancellations.c
          DESTINATION share/yv/examples)
  # The pages keep the tree's layout, so that their links still lead from one
  # to another in the prefix.
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/CHANGES.md DESTINATION share/doc/yv)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION share/doc/yv/docs FILES_MATCHING PATTERN "*.md")
  install(FILES ${CMAKE_SOURCE_DIR}/tools/fpsetup/README.md DESTINATION share/doc/yv/tools/fpsetup)
endfunction()

# The stream-fault rig's coverage (testing/fluxo/cobertura.py): every row of
# docs/logs-and-files.md's stored files that grows piece by piece names tests
# of the programs linking the rig, which the check lists. Called once every
# folder has declared its programs.
function(yv_fluxo_coverage)
  get_property(programs GLOBAL PROPERTY YV_RIG_PROGRAMS_fluxo)
  set(paths "")
  foreach(p ${programs})
    list(APPEND paths $<TARGET_FILE:${p}>)
  endforeach()
  add_test(NAME fluxo_cobertura
           COMMAND python3 ${CMAKE_SOURCE_DIR}/testing/fluxo/cobertura.py ${CMAKE_SOURCE_DIR}/docs/logs-and-files.md ${paths})
  add_test(NAME fluxo_cobertura_check COMMAND python3 ${CMAKE_SOURCE_DIR}/testing/fluxo/cobertura.py --self-test)
  set_tests_properties(fluxo_cobertura fluxo_cobertura_check PROPERTIES LABELS fluxo
                       ENVIRONMENT "YV_LIBDIR=${YV_LIBDIR}")
endfunction()
