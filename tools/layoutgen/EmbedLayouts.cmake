# Print layouts: every resources/definitions/<SYMBOL>.def becomes layouts/<SYMBOL>.KVD2 at the
# top of the build tree, made by layoutgen in one run for all forms (with resources/layouts/
# print.ini), and is embedded as the data resource <SYMBOL>_KVD2 (":/rcdata/PIT37_18_KVD2").
# A definition's file name is its form symbol.
function(tavo_embed_layouts target)
  file(GLOB definitions CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/definitions/*.def)
  set(ini ${PROJECT_SOURCE_DIR}/resources/layouts/print.ini)
  set(outdir ${CMAKE_BINARY_DIR}/layouts)
  tavo_tool_command(layoutgen_cmd layoutgen)
  set(layouts "")
  foreach(definition IN LISTS definitions)
    get_filename_component(symbol ${definition} NAME_WE)
    set(layout ${outdir}/${symbol}.KVD2)
    set_source_files_properties(${layout} PROPERTIES QT_RESOURCE_ALIAS ${symbol}_KVD2 GENERATED TRUE)
    list(APPEND layouts ${layout})
  endforeach()
  add_custom_command(
    OUTPUT ${layouts}
    COMMAND ${layoutgen_cmd} --ini ${ini} --out ${outdir} ${definitions}
    DEPENDS layoutgen ${definitions} ${ini}
    COMMENT "Print layouts of ${target}"
    VERBATIM)
  add_custom_target(${target}_layouts DEPENDS ${layouts})
  qt_add_resources(${target} ${target}_layouts PREFIX /rcdata BASE ${outdir} FILES ${layouts})
endfunction()
