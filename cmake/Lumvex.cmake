# Helpers shared by every directory: test programs and deliverables placed in the run directory.
find_package(GTest REQUIRED)
include(GoogleTest)

# The offscreen platform on a screen of the given size (the files hold its layout).
set(LUMVEX_OFFSCREEN_1600x1000 "offscreen:configfile=${CMAKE_SOURCE_DIR}/platform/testing/offscreen_1600x1000.json")
set(LUMVEX_OFFSCREEN_1366x768 "offscreen:configfile=${CMAKE_SOURCE_DIR}/platform/testing/offscreen_1366x768.json")

# lumvex_test(<name> SOURCES ... LIBS ... [LABELS ...] [QT] [SHARDS <n> | EACH_TEST])
# One CTest entry per test program, so a program that owns an expensive resource
# (an office instance) starts it once. A program whose tests together take long on a busy machine
# is run as <n> entries (<name>_1of<n> ...), each a share of its tests (GoogleTest's sharding) with
# its own office, so that each stays well inside CTest's time limit. The entries' names are left in
# <name>_TESTS for the caller. With EACH_TEST every test of the program is an entry of its own
# (<name>.<suite>.<test>, listed from the program when CTest runs), for a program whose tests each
# start offices of their own: a test added later gets an entry of its own too.
function(lumvex_test name)
  cmake_parse_arguments(T "QT;EACH_TEST" "SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(env "LUMVEX_RUN_DIR=${LUMVEX_RUN_DIR}" "LUMVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_QT)
    # Windows are shown on an offscreen screen of a shop's size, as the program's own windows fit it.
    list(APPEND env "QT_QPA_PLATFORM=${LUMVEX_OFFSCREEN_1600x1000}")
  endif()
  set(tests)
  if(T_EACH_TEST)
    # Listing the tests loads the program's libraries: on a busy machine that takes seconds.
    gtest_discover_tests(${name} TEST_PREFIX "${name}." TEST_LIST ${name}_TESTS NO_PRETTY_TYPES
      NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
    # The environment and labels of every entry once they are listed (a list value does not pass
    # through the discovery's own properties).
    set(script "set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==]")
    if(T_LABELS)
      string(APPEND script " LABELS [==[${T_LABELS}]==]")
    endif()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${file} "if(${name}_TESTS)\n  ${script})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
    set(${name}_TESTS "" PARENT_SCOPE)
    return()
  endif()
  if(T_SHARDS)
    math(EXPR last "${T_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      set(test ${name}_${number}of${T_SHARDS})
      add_test(NAME ${test} COMMAND ${name})
      set_tests_properties(${test} PROPERTIES ENVIRONMENT
        "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}")
      list(APPEND tests ${test})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    set(tests ${name})
  endif()
  if(T_LABELS)
    set_tests_properties(${tests} PROPERTIES LABELS "${T_LABELS}")
  endif()
  set(${name}_TESTS ${tests} PARENT_SCOPE)
endfunction()

# Places a deliverable (program or shared library) in the run directory.
function(lumvex_deliverable target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${LUMVEX_RUN_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${LUMVEX_RUN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Limits a library's dynamic symbol table to the named exports: a version script makes every other
# symbol local, those of the static libraries linked in and the linker's own among them.
function(lumvex_exports target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  set(text "{\n  global:\n")
  foreach(name IN LISTS ARGN)
    string(APPEND text "    \"${name}\";\n")
  endforeach()
  string(APPEND text "  local: *;\n};\n")
  file(CONFIGURE OUTPUT ${script} CONTENT "${text}")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
