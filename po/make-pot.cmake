# Makes the catalog template from the sources with xgettext, in script mode:
#   cmake -DMODE=update|check -DTEMPLATE=<po/ostrel.pot> -DSOURCE_DIR=<top>
#         -DWORK_DIR=<scratch dir> -DXGETTEXT=<xgettext> -DPACKAGE=<name>
#         -DVERSION=<version> -DBUGS_ADDRESS=<address>
#         -DTRANSLATION_URL=<address> [-DMSGCAT=<msgcat> -DDIFF=<diff>]
#         -P make-pot.cmake
# update: rewrite TEMPLATE, unless it already matches the sources (then it is
#         left alone, creation date included, so that regenerating an
#         up-to-date template changes nothing).
# check:  fail unless the messages of TEMPLATE match the sources: the same
#         texts with the same comments and flags. Both sides are sorted and
#         stripped of source locations by msgcat first, since a line moving in
#         a source changes no catalog. Only the sources are checked, not the
#         build settings: the header entry (version, bug address, dates) is
#         not compared, and the address in the translation-bugs key, which the
#         program joins from a setting, is taken from TEMPLATE itself.
cmake_minimum_required(VERSION 3.25)

foreach(var MODE TEMPLATE SOURCE_DIR WORK_DIR XGETTEXT PACKAGE VERSION BUGS_ADDRESS TRANSLATION_URL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make-pot.cmake: ${var} is not set")
  endif()
endforeach()
if(MODE STREQUAL "check" AND NOT MSGCAT)
  message(FATAL_ERROR "make-pot.cmake: MSGCAT is needed to check")
endif()

# The template without its creation date, which changes on every run.
function(read_undated file out)
  file(READ "${file}" text)
  string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The entries after the header entry, which ends at the first empty line.
function(read_messages file out)
  file(READ "${file}" text)
  string(FIND "${text}" "\n\n" end)
  if(end GREATER_EQUAL 0)
    string(SUBSTRING "${text}" ${end} -1 text)
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "check" AND EXISTS "${TEMPLATE}")
  file(READ "${TEMPLATE}" committed)
  # Join wrapped string lines before looking for the key.
  string(REPLACE "\"\n\"" "" committed "${committed}")
  if(committed MATCHES "msgid \"Report %s translation bugs to <([^>\"]*)>")
    set(TRANSLATION_URL "${CMAKE_MATCH_1}")
  endif()
endif()

file(MAKE_DIRECTORY "${WORK_DIR}/po")
configure_file("${SOURCE_DIR}/po/translation-bugs.cpp.in"
               "${WORK_DIR}/po/translation-bugs.cpp" @ONLY)

# Every source and header, so that a new module's messages cannot be missed.
file(GLOB sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h"
     "${SOURCE_DIR}/lib/*.cpp" "${SOURCE_DIR}/lib/*.h")
list(APPEND sources po/translation-bugs.cpp)
list(SORT sources)

set(generated "${WORK_DIR}/${PACKAGE}.pot")
execute_process(
  COMMAND "${XGETTEXT}" --language=C++ --from-code=UTF-8
          -k --keyword=_ --keyword=F_ --keyword=N_ --flag=F_:1:c-format --flag=error:3:c-format
          --add-comments=TRANSLATORS:
          --package-name=${PACKAGE} --package-version=${VERSION}
          --msgid-bugs-address=${BUGS_ADDRESS}
          "--copyright-holder=The Quorvin Ostrel Authors"
          --sort-by-file
          --directory=${SOURCE_DIR} --directory=${WORK_DIR}
          --output=${generated} ${sources}
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "xgettext failed (${status}):\n${errors}")
endif()

if(MODE STREQUAL "update")
  read_undated("${generated}" fresh)
  set(committed "")
  if(EXISTS "${TEMPLATE}")
    read_undated("${TEMPLATE}" committed)
  endif()
  if(fresh STREQUAL committed)
    message(STATUS "${TEMPLATE} is up to date")
  else()
    file(COPY_FILE "${generated}" "${TEMPLATE}")
    message(STATUS "Wrote ${TEMPLATE}")
  endif()
elseif(MODE STREQUAL "check")
  if(NOT EXISTS "${TEMPLATE}")
    message(FATAL_ERROR "${TEMPLATE} is missing")
  endif()
  foreach(side generated committed)
    if(side STREQUAL "generated")
      set(input "${generated}")
    else()
      set(input "${TEMPLATE}")
    endif()
    set(${side}_normal "${WORK_DIR}/${side}.normal.pot")
    execute_process(
      COMMAND "${MSGCAT}" --sort-output --no-location --output-file=${${side}_normal} ${input}
      RESULT_VARIABLE status
      ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
      message(FATAL_ERROR "msgcat failed on ${input} (${status}):\n${errors}")
    endif()
  endforeach()
  read_messages("${generated_normal}" fresh)
  read_messages("${committed_normal}" committed)
  if(NOT fresh STREQUAL committed)
    if(DIFF)
      execute_process(COMMAND "${DIFF}" -u "${committed_normal}" "${generated_normal}")
    endif()
    message(FATAL_ERROR "${TEMPLATE} does not match the sources; "
                        "run: cmake --build <build> --target pot update-po")
  endif()
  message(STATUS "${TEMPLATE} matches the sources")
else()
  message(FATAL_ERROR "make-pot.cmake: unknown MODE ${MODE}")
endif()
