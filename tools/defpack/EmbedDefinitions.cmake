# Definition projects: every resources/definitions/<SYMBOL>.def is packed by defpack into
# <SYMBOL>.KVDDef in the build tree and embedded as the data resource <SYMBOL>_KVDDEF
# (":/rcdata/PIT37_18_KVDDEF"). qt_add_resources on a static library puts them into an
# object library that every consumer links whole, so they survive static linking.
# The project date is the day of configuring (SOURCE_DATE_EPOCH fixes it for reproducible builds).
function(tavo_embed_definitions target)
  file(GLOB definitions CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/definitions/*.def)
  string(TIMESTAMP date "%Y-%m-%d" UTC)
  set(outdir ${CMAKE_CURRENT_BINARY_DIR}/definitions)
  tavo_tool_command(defpack_cmd defpack)
  set(projects "")
  foreach(definition IN LISTS definitions)
    get_filename_component(symbol ${definition} NAME_WE)
    set(project ${outdir}/${symbol}.KVDDef)
    add_custom_command(
      OUTPUT ${project}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${defpack_cmd} ${definition} ${project} ${date}
      DEPENDS defpack ${definition}
      COMMENT "Definition project ${symbol}.KVDDef"
      VERBATIM)
    set_source_files_properties(${project} PROPERTIES QT_RESOURCE_ALIAS ${symbol}_KVDDEF)
    list(APPEND projects ${project})
  endforeach()
  qt_add_resources(${target} ${target}_definitions PREFIX /rcdata BASE ${outdir} FILES ${projects})
endfunction()
