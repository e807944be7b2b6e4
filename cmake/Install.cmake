# `cmake --install <build> --prefix <folder>` writes a program folder: the
# program, its tools, the script library the calculator loads and the data
# files beside them. Tests, benchmarks and their files stay in the build tree.
#
# The program keeps its own files in that folder (stock.ini, ColWidth.ini,
# log/, the operators' language edits), so it must be one the operators can
# write. Files the operators change themselves — the chosen language in
# Lang/Lang.ini and the report templates they edit in the designer — are
# installed only where they are missing, so installing again loses nothing.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/dorvex CACHE PATH "The program folder" FORCE)
endif()

install(TARGETS dorvex dorvex-ini RUNTIME DESTINATION .)
if(TARGET dorvex-import-dump)
  install(TARGETS dorvex-import-dump RUNTIME DESTINATION .)
endif()
install(TARGETS mydll LIBRARY DESTINATION .)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/dist/ DESTINATION .
  PATTERN .gitattributes EXCLUDE
  PATTERN Lang.ini EXCLUDE
  PATTERN report EXCLUDE)
install(CODE "
  set(_source \"${CMAKE_SOURCE_DIR}/dist\")
  set(_target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(GLOB_RECURSE _kept RELATIVE \"\${_source}\" \"\${_source}/report/*\")
  list(APPEND _kept Lang/Lang.ini)
  foreach(_file IN LISTS _kept)
    if(EXISTS \"\${_target}/\${_file}\")
      message(STATUS \"Kept: \${_target}/\${_file}\")
    else()
      get_filename_component(_dir \"\${_target}/\${_file}\" DIRECTORY)
      file(INSTALL \"\${_source}/\${_file}\" DESTINATION \"\${_dir}\")
    endif()
  endforeach()
")
