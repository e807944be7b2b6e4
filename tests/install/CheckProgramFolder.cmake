# Installs the build tree into an empty folder and compares what arrived
# with what a program folder may hold: the program, its tools, the script
# library and the data folders; no test or benchmark program, no test folder.
# A second install keeps a changed language choice and an edited template.
#   cmake -DBUILD=<build tree> -DTARGET=<empty folder> -P CheckProgramFolder.cmake
file(REMOVE_RECURSE "${TARGET}")
function(install_into)
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${TARGET}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${out}${err}")
  endif()
endfunction()
install_into()

file(GLOB top RELATIVE "${TARGET}" "${TARGET}/*")
list(SORT top)
set(expected HELP Lang dbSQL dorvex dorvex-import-dump dorvex-ini libmydll.so report)
if(NOT top STREQUAL expected)
  message(FATAL_ERROR "The program folder holds:\n  ${top}\nexpected:\n  ${expected}")
endif()
foreach(f Lang/Lang.ini Lang/CHINESE_SIMPLIFIED.ini Lang/ENGLISH.ini dbSQL/CHINESE_SIMPLIFIED/stock.sql)
  if(NOT EXISTS "${TARGET}/${f}")
    message(FATAL_ERROR "Missing from the program folder: ${f}")
  endif()
endforeach()
file(GLOB_RECURSE templates "${TARGET}/report/*.fr3")
if(NOT templates)
  message(FATAL_ERROR "No report templates in the program folder")
endif()

# What operators changed survives a second install.
list(GET templates 0 template)
file(WRITE "${TARGET}/Lang/Lang.ini" "[Default]\r\nLanguage=ENGLISH\r\n")
file(WRITE "${template}" "edited")
install_into()
file(READ "${TARGET}/Lang/Lang.ini" lang)
file(READ "${template}" edited)
if(NOT lang MATCHES "ENGLISH" OR NOT edited STREQUAL "edited")
  message(FATAL_ERROR "A second install overwrote the operators' language choice or an edited template")
endif()
file(REMOVE_RECURSE "${TARGET}")
