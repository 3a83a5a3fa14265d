# Common settings for every target of our own code.

set(TAVO_SANITIZE_FLAGS "")
if(TAVO_SANITIZE)
  set(TAVO_SANITIZE_FLAGS
      -fsanitize=address,undefined,float-cast-overflow
      -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND TAVO_SANITIZE_FLAGS_COMPILE -fsanitize=fuzzer-no-link)
  endif()
  add_compile_options(${TAVO_SANITIZE_FLAGS} ${TAVO_SANITIZE_FLAGS_COMPILE})
  add_link_options(${TAVO_SANITIZE_FLAGS})
endif()

# Warnings as errors on our code only (Qt and GoogleTest come in as system headers).
function(tavo_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 gives false positives in its own headers at -O2
    target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized -Wno-error=restrict)
  endif()
endfunction()

# One static library per subsystem folder; the sources are every .cpp in the folder
# (and in the sub-folders named after the library), so adding a file needs no CMake edit.
function(tavo_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
  set(sources "")
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # a library whose folder has no code yet still links
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  tavo_target_defaults(${name})
endfunction()

# One GoogleTest executable per folder of tests/, built from every .cpp in it (or from the
# files listed after SOURCES).
function(tavo_add_test_executable name)
  cmake_parse_arguments(ARG "" "" "LINK;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE tavo_testsupport ${ARG_LINK} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE TAVO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  tavo_target_defaults(${name})
  tavo_add_test_suites(${name})
endfunction()

# One ctest entry per GoogleTest suite of the executable, found when ctest runs.
function(tavo_add_test_suites target)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TAVO_SUITES_CMAKE [==[${CMAKE_COMMAND}]==])
set(TAVO_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])
set(TAVO_SUITES_ENV [==[${TAVO_TEST_ENV}]==])
set(TAVO_SUITES_CACHE [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TavoTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
