# korvane_library(NAME DIR <folder> [LINKS lib...] [PRIVATE_LINKS lib...])
# One shared library per deliverable: every .cpp directly in <folder>, hidden
# visibility by default, the platform stand-ins and the shared headers.
function(korvane_library name)
  cmake_parse_arguments(K "" "DIR" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${K_DIR}/*.cpp)
  add_library(${name} SHARED ${srcs})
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
  target_link_libraries(${name} PRIVATE ${K_LINKS} kvtestsupport GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KORVANE_LIB_DIR=${KORVANE_LIB_DIR};KORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR};KORVANE_TEST_DATA=${K_DIR}/data")
endfunction()

# korvane_tcl_tests(NAME DIR <folder>)
# Each *.test script in <folder> runs in a real tclsh (through the wrapper that
# preloads the sanitizer runtimes when a sanitizer build asks for it).
function(korvane_tcl_tests name)
  cmake_parse_arguments(K "" "DIR" "" ${ARGN})
  file(GLOB scripts CONFIGURE_DEPENDS ${K_DIR}/*.test)
  foreach(s ${scripts})
    get_filename_component(base ${s} NAME_WE)
    add_test(NAME ${name}_${base} COMMAND ${KORVANE_TCLSH} ${s})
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
