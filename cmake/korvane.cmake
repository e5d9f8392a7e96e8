# Unity builds. Most of a translation unit's time goes into its headers
# (GoogleTest alone is some 70,000 lines), so each target compiles its .cpp
# files in groups, one generated file per group that includes them in turn.
#
# Only the files listed in cmake/unity_files.cmake are grouped. A file added
# since compiles alone (with the precompiled headers below), so that a new
# file never meets names it was not written next to. Within a target a listed
# file's group is the hash of its file name modulo a power of two that grows
# with the number of listed files: when that number doubles every group
# splits in two.
#
# Files of one group share one scope: names at file scope (anonymous
# namespaces, static functions, macros, using-directives) must differ between
# the files of a group. Where two clash, rename the helper, or name the file in
# KORVANE_UNITY_ALONE (cmake/unity_files.cmake) so that it always compiles
# alone. Tests that depend on the order in which the program runs them break
# too: the order follows the groups.
#
# To fold new files in: configure with -DKORVANE_UNITY_ALL=ON (every file but
# the KORVANE_UNITY_ALONE ones grouped), build and test, mend the clashes, then
# copy <build>/unity_files.cmake, which each configure writes with the files
# of the tree at hand, over cmake/unity_files.cmake.
#
# Both are on by default. -DKORVANE_UNITY=OFF -DKORVANE_PCH=OFF turn them off:
# every file compiles alone with only its own includes: quicker rebuilds of one
# changed file, and a check that each file includes what it uses.
option(KORVANE_UNITY "Compile each target's listed sources in groups" ON)
option(KORVANE_UNITY_ALL "Group every source, listed or not" OFF)
set(KORVANE_UNITY_FILES 8 CACHE STRING "Mean number of files per unity group")
include(${CMAKE_CURRENT_LIST_DIR}/unity_files.cmake)
list(JOIN KORVANE_UNITY_ALONE "\n  " alone_text)
file(WRITE ${CMAKE_BINARY_DIR}/unity_files.cmake
  "# The sources that compile in unity groups, by target, paths from the source\n"
  "# root (see cmake/korvane.cmake). A file not listed compiles alone.\n"
  "\n"
  "# Files that always compile alone, even with KORVANE_UNITY_ALL: each keeps\n"
  "# file-scope helpers of the same names as its neighbours', or has its hot\n"
  "# loop's steps inlined within a unit's growth limit of its own.\n"
  "set(KORVANE_UNITY_ALONE\n  ${alone_text})\n\n")

# Precompiled headers: the standard headers that most files include, and
# GoogleTest for the tests, parsed once per target instead of once per
# compiled file. Only for targets that compile several files.
option(KORVANE_PCH "Precompile the common standard and GoogleTest headers" ON)
set(KORVANE_PCH_HEADERS <algorithm> <cstdint> <cstring> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <set> <sstream> <string> <unordered_map> <vector>)

# Test code spends its run time in the libraries, which keep their
# optimisation; compiled without it the test binaries build in about half the
# time. OFF compiles them as the rest of the build.
option(KORVANE_TESTS_UNOPTIMISED "Compile the test binaries' own code without optimisation" ON)

# korvane_unity(<target> [TESTS])
# Groups the target's listed sources and gives it the precompiled headers
# (TESTS: with GoogleTest). Called in the folder that creates <target>.
function(korvane_unity target)
  cmake_parse_arguments(K "TESTS" "" "" ${ARGN})
  if(K_TESTS AND KORVANE_TESTS_UNOPTIMISED)
    # Comes after the build type's flags, so it wins over their -O level.
    target_compile_options(${target} PRIVATE -O0)
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs units)
  set(listed "")
  set(all "")
  foreach(f ${srcs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    if(rel IN_LIST KORVANE_UNITY_ALONE)
      continue()
    endif()
    list(APPEND all ${rel})
    if(KORVANE_UNITY_ALL OR rel IN_LIST KORVANE_UNITY_FILES_${target})
      list(APPEND listed ${f})
    endif()
  endforeach()
  list(JOIN all "\n  " text)
  file(APPEND ${CMAKE_BINARY_DIR}/unity_files.cmake "set(KORVANE_UNITY_FILES_${target}\n  ${text})\n")
  list(LENGTH listed n)
  if(KORVANE_UNITY AND n GREATER 1)
    set(groups 1)
    math(EXPR limit "${n} / ${KORVANE_UNITY_FILES}")
    while(groups LESS limit)
      math(EXPR groups "${groups} * 2")
    endwhile()
    set(used "")
    math(EXPR units "${units} - ${n}")
    foreach(f ${listed})
      get_filename_component(name ${f} NAME)
      string(MD5 h ${name})
      string(SUBSTRING ${h} 0 6 h)
      math(EXPR g "0x${h} % ${groups}")
      set_source_files_properties(${f} PROPERTIES UNITY_GROUP ${target}_${g})
      if(NOT g IN_LIST used)
        list(APPEND used ${g})
        math(EXPR units "${units} + 1")
      endif()
    endforeach()
    # The files left out compile alone.
    set(alone ${srcs})
    list(REMOVE_ITEM alone ${listed})
    if(alone)
      set_source_files_properties(${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # A class of a test file deriving from a fixture in that file's anonymous
    # namespace is fine; once the file is included in a group the compiler
    # takes it for a header and warns.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # One compiled file gains nothing from a precompiled header.
  if(KORVANE_PCH AND units GREATER 2)
    set(headers ${KORVANE_PCH_HEADERS})
    if(K_TESTS)
      list(APPEND headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# korvane_library(NAME DIR <folder> [LINKS lib...] [PRIVATE_LINKS lib...])
# One shared library per deliverable: every .cpp directly in <folder>, hidden
# visibility by default, the platform stand-ins and the shared headers.
function(korvane_library name)
  cmake_parse_arguments(K "" "DIR" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${K_DIR}/*.cpp)
  add_library(${name} SHARED ${srcs})
  korvane_unity(${name})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${K_DIR} ${CMAKE_SOURCE_DIR}/h)
  # Links to the other deliverables stay private so that each library's
  # import table holds exactly the ones it lists; their headers come
  # through kvheaders.
  target_link_libraries(${name} PUBLIC kvplatform kvheaders PRIVATE ${K_LINKS} ${K_PRIVATE_LINKS})
  # The deliverables bind to each other at load as the layout states, even
  # before a library calls into the ones it lists.
  target_link_options(${name} PRIVATE -Wl,--no-as-needed)
  string(TOUPPER ${name} up)
  target_compile_definitions(${name} PRIVATE KORVANE_BUILDING_${up})
endfunction()

# korvane_tests(NAME DIR <folder> LINKS lib...)
# One GoogleTest binary per library from every .cpp in <folder>.
function(korvane_tests name)
  cmake_parse_arguments(K "" "DIR" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${K_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  korvane_unity(${name} TESTS)
  target_link_libraries(${name} PRIVATE ${K_LINKS} kvtestsupport GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KORVANE_LIB_DIR=${KORVANE_LIB_DIR};KORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVANE_TEST_DATA=${K_DIR}/data")
endfunction()

# korvane_tcl_tests(NAME DIR <folder>)
# Each *.test script in <folder> runs in a real tclsh (through the wrapper that
# preloads the sanitizer runtimes when a sanitizer build asks for it), with a
# temporary folder of its own that goes when the script ends.
function(korvane_tcl_tests name)
  cmake_parse_arguments(K "" "DIR" "" ${ARGN})
  file(GLOB scripts CONFIGURE_DEPENDS ${K_DIR}/*.test)
  foreach(s ${scripts})
    get_filename_component(base ${s} NAME_WE)
    add_test(NAME ${name}_${base} COMMAND ${CMAKE_SOURCE_DIR}/test/in_temp_dir.sh ${KORVANE_TCLSH} ${s})
    set_tests_properties(${name}_${base} PROPERTIES
      ENVIRONMENT "KORVANE_LIB_DIR=${KORVANE_LIB_DIR};KORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVANE_TEST_DATA=${K_DIR}/data;${KORVANE_TCL_TEST_ENV}")
  endforeach()
endfunction()

# korvane_runtime_module(NAME SOURCES src... LOADED_BY lib...)
# A library the system loads at run time by bare name from the library folder.
# Each library that loads it depends on it, and the demo's target builds
# every module, so whatever runs a loading command has the module beside it.
function(korvane_runtime_module name)
  cmake_parse_arguments(K "" "" "SOURCES;LOADED_BY" ${ARGN})
  add_library(${name} MODULE ${K_SOURCES})
  target_link_libraries(${name} PRIVATE kvplatform)
  set_target_properties(${name} PROPERTIES PREFIX "lib")
  set_property(GLOBAL APPEND PROPERTY KORVANE_RUNTIME_MODULES ${name})
  set_property(GLOBAL PROPERTY KORVANE_RUNTIME_LOADERS_${name} ${K_LOADED_BY})
endfunction()

# After every library is defined: each loader depends on the modules it loads.
function(korvane_runtime_module_links)
  get_property(modules GLOBAL PROPERTY KORVANE_RUNTIME_MODULES)
  foreach(m ${modules})
    get_property(loaders GLOBAL PROPERTY KORVANE_RUNTIME_LOADERS_${m})
    foreach(l ${loaders})
      add_dependencies(${l} ${m})
    endforeach()
  endforeach()
endfunction()
