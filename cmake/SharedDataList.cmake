# cmake -DNM=nm -DOUT=list -P SharedDataList.cmake -- FILE...
#
# Writes the linker's dynamic list of a module: the weak data objects that the objects and
# archives FILE... define (the vtables, type information and statics of inline code and
# templates). Another copy of such a symbol may be the program's, so the module's references to
# it stay bound by name, to the copy found first; everything else the module defines is its
# own, and its references to it are bound when it is linked.
set(files "")
set(take OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 0 ${last})
  if(take)
    list(APPEND files "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(take ON)
  endif()
endforeach()
execute_process(COMMAND "${NM}" --defined-only --no-sort ${files}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${NM} failed: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]+ V [^\n]+" weak "${symbols}")
set(names "")
foreach(line IN LISTS weak)
  string(REGEX REPLACE ".* V " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
foreach(name IN LISTS names)
  string(APPEND text "  \"${name}\";\n")
endforeach()
string(APPEND text "};\n")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
