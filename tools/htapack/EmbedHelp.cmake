# Help archives: every folder resources/help/<NAME>/ (but common/) is packed by htapack, with
# the files of resources/help/common/ added to it, into <NAME>.hta wrapped in a Zqf container
# and embedded as the data resource <NAME>_HTA (":/rcdata/TEKSTY_HTA"); resource names
# compare without regard to letter case.
function(tavo_embed_help target)
  set(helpdir ${PROJECT_SOURCE_DIR}/resources/help)
  file(GLOB entries LIST_DIRECTORIES true ${helpdir}/*)
  file(GLOB_RECURSE common CONFIGURE_DEPENDS ${helpdir}/common/*)
  set(outdir ${CMAKE_CURRENT_BINARY_DIR}/help)
  tavo_tool_command(htapack_cmd htapack)
  set(archives "")
  foreach(entry IN LISTS entries)
    if(NOT IS_DIRECTORY ${entry})
      continue()
    endif()
    get_filename_component(name ${entry} NAME)
    if(name STREQUAL "common")
      continue()
    endif()
    file(GLOB_RECURSE members CONFIGURE_DEPENDS ${entry}/*)
    set(stage ${outdir}/stage/${name})
    set(archive ${outdir}/${name}.hta)
    add_custom_command(
      OUTPUT ${archive}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${helpdir}/common ${stage}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${entry} ${stage}
      COMMAND ${htapack_cmd} --zqf ${stage} ${archive}
      DEPENDS htapack ${members} ${common}
      COMMENT "Help archive ${name}.hta"
      VERBATIM)
    string(TOUPPER ${name} alias)
    set_source_files_properties(${archive} PROPERTIES QT_RESOURCE_ALIAS ${alias}_HTA)
    list(APPEND archives ${archive})
  endforeach()
  qt_add_resources(${target} ${target}_help PREFIX /rcdata BASE ${outdir} FILES ${archives})
endfunction()
