# cmake -DLIBRARY=file -DOBJDUMP=program -DNM=program -P check_exports.cmake
# Fails unless the library exports the factory alone and needs only what every system has.
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)

if(LIBRARY MATCHES "\\.dll$")
  string(REGEX MATCH "Name Pointer\\] Table[^\n]*\n((\t[^\n]+\n)+)" _ "${headers}")
  string(REGEX REPLACE "\t[^\n]* " "" exports "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "DLL Name: [^\n]+" dependencies "${headers}")
  set(system " (KERNEL32|ADVAPI32|msvcrt|api-ms-win-crt-.*)\\.dll$")
else()
  execute_process(COMMAND ${NM} --dynamic --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "[0-9a-f]+ . " "" exports "${symbols}")
  string(REGEX MATCHALL "NEEDED [^\n]+" dependencies "${headers}")
  set(system " (ld-linux-x86-64|lib(c|m|pthread|gcc_s|stdc\\+\\+|asan|ubsan|tsan))\\.so")
endif()

if(NOT exports STREQUAL "DidaviDEDORIZurodar\n")
  message(FATAL_ERROR "${LIBRARY} exports:\n${exports}")
endif()
list(FILTER dependencies EXCLUDE REGEX "${system}")
if(dependencies)
  message(FATAL_ERROR "${LIBRARY} needs: ${dependencies}")
endif()
