# Shared build helpers: every src/ folder is one static library, every
# tests/<area> folder one GoogleTest executable.

function(dorvex_common_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS_FOR_FOREACH)
endfunction()

# dorvex_library(<name> SOURCES ... [DEPS ...])
# Builds the static library dorvex_<name> with the folder itself on the include path
# of its users, so that headers are included as "<folder>/Header.h".
function(dorvex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(dorvex_${name} STATIC ${ARG_SOURCES})
  dorvex_common_options(dorvex_${name})
  target_include_directories(dorvex_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(dorvex_${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets ${ARG_DEPS})
  target_precompile_headers(dorvex_${name} REUSE_FROM dorvex_pch)
endfunction()

# dorvex_test(<area> SOURCES ... [DEPS ...] [DATABASE] [FIXTURES] [XVFB] [TIMEOUT s])
# DATABASE: the tests need the private MariaDB server of the test run.
# FIXTURES: the tests read ../shared/fixtures (label "fixtures").
# XVFB: the tests need a real X display (real mouse drags): each runs under
# xvfb-run on the xcb platform (label "xvfb").
function(dorvex_test area)
  cmake_parse_arguments(ARG "DATABASE;FIXTURES;XVFB" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  set(exe test_${area})
  add_executable(${exe} ${ARG_SOURCES})
  dorvex_common_options(${exe})
  target_link_libraries(${exe} PRIVATE dorvex_testsupport ${ARG_DEPS})
  target_precompile_headers(${exe} REUSE_FROM dorvex_pch)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${DORVEX_BIN_DIR})
  add_dependencies(${exe} dist_files)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(platform offscreen)
  set(labels ${area})
  if(ARG_XVFB)
    set(platform xcb)
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a;-s;-screen 0 1280x1024x24")
    list(APPEND labels xvfb)
  endif()
  set(props TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
  if(ARG_DATABASE)
    # The fixture and Xvfb executables of an area use the same database
    # names as the area itself: they must not run beside it.
    string(REGEX REPLACE "_(fixtures|xvfb)$" "" lock_area "${area}")
    list(APPEND props FIXTURES_REQUIRED mariadb RESOURCE_LOCK mariadb_${lock_area})
    list(APPEND labels database)
  endif()
  if(ARG_FIXTURES)
    list(APPEND labels fixtures)
  endif()
  list(APPEND props LABELS "${labels}")
  gtest_discover_tests(${exe}
    WORKING_DIRECTORY ${DORVEX_BIN_DIR}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${props})
endfunction()
