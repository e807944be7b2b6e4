# dorvex_window_module(<name>): a window module folder (shell, registry,
# utilities ...) built from every .cpp/.h/.ui it holds, on top of the form
# framework.
function(dorvex_window_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  if(NOT _src)
    return()
  endif()
  dorvex_library(${name} SOURCES ${_src} DEPS dorvex_forms ${ARG_DEPS})
  set_target_properties(dorvex_${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
