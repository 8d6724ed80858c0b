# cmake -DOBJDUMP=<objdump> -DFILES=<a.exe;b.exe> -P CheckPeHardening.cmake
# Fails unless every file's PE header asks for address space layout randomisation with
# 64-bit entropy and a stack and heap that cannot run code.
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE header RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${file}: objdump could not read it")
  endif()
  foreach(flag DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA)
    if(NOT header MATCHES "DllCharacteristics[^\n]*\n([ \t]+[A-Z_]+\n)*[ \t]+${flag}\n")
      message(FATAL_ERROR "${file}: its PE header lacks ${flag}")
    endif()
  endforeach()
  message(STATUS "${file}: DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA")
endforeach()
