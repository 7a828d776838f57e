include_guard(GLOBAL)

# ostrel_install_gzipped(source destination): installs source, compressed with
# gzip -9n, as <name of source>.gz into destination. -n keeps the name and time
# stamp out of the gzip header, so that the result depends on the content only.
function(ostrel_install_gzipped source destination)
  find_program(OSTREL_GZIP gzip REQUIRED)
  get_filename_component(name "${source}" NAME)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/gzipped")
  add_custom_command(
    OUTPUT "${dir}/${name}.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${dir}/${name}"
    COMMAND "${OSTREL_GZIP}" -9nf "${dir}/${name}"
    DEPENDS "${source}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(gzip_${name} ALL DEPENDS "${dir}/${name}.gz")
  ostrel_install_destination("${destination}")
  install(FILES "${dir}/${name}.gz" DESTINATION "${destination}")
endfunction()
