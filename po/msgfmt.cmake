# Compiles one catalog, in script mode:
#   cmake -DMSGFMT=<msgfmt> -DPO=<LL.po> -DMO=<LL.mo> -P msgfmt.cmake
# msgfmt exits with status 0 after some warnings (a header field left at its
# template value, for one), so any output on standard error other than the
# statistics line fails the build. The catalog is written under a scratch
# name and moved into place only when it passed.
cmake_minimum_required(VERSION 3.25)

foreach(var MSGFMT PO MO)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "msgfmt.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(dir "${MO}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
set(scratch "${MO}.tmp")
execute_process(
  COMMAND "${MSGFMT}" --check --statistics --output-file=${scratch} ${PO}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)

set(statistics "^[0-9]+ translated messages?(, [0-9]+ fuzzy translations?)?(, [0-9]+ untranslated messages?)?\\.\n$")
if(status EQUAL 0 AND output STREQUAL "" AND errors MATCHES "${statistics}")
  file(RENAME "${scratch}" "${MO}")
  get_filename_component(name "${PO}" NAME)
  string(STRIP "${errors}" errors)
  message(STATUS "${name}: ${errors}")
else()
  file(REMOVE "${scratch}")
  message(FATAL_ERROR "msgfmt rejected ${PO} (${status}):\n${output}${errors}")
endif()
