# Builds the Debian source and binary packages from the release tarball as
# Debian builds them, and checks them with lintian:
#   cmake -DTARBALL=<release tarball> -DDEBIAN=<debian directory> -DWORK=<dir>
#         -P debian_package.cmake
# WORK is made afresh and receives the .orig tarball, the unpacked tree with
# the debian directory in it, and dpkg-buildpackage's outputs beside it.
# DEB_BUILD_OPTIONS passes through (nocheck, parallel=N). Every lintian tag
# that is not overridden in the debian directory fails.
foreach(var TARBALL DEBIAN WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "debian_package.cmake: ${var} is not set")
  endif()
endforeach()

# The source package's name and upstream version, from the changelog's first
# entry: "ostrel (2.12.1-1) unstable; urgency=medium".
file(STRINGS "${DEBIAN}/changelog" entry LIMIT_COUNT 1)
if(NOT entry MATCHES "^([a-z0-9][a-z0-9.+-]*) \\(([^)-]+)-[^)]+\\) ")
  message(FATAL_ERROR "${DEBIAN}/changelog: no version in \"${entry}\"")
endif()
set(source "${CMAKE_MATCH_1}")
set(upstream "${CMAKE_MATCH_2}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY_FILE "${TARBALL}" "${WORK}/${source}_${upstream}.orig.tar.xz")
file(ARCHIVE_EXTRACT INPUT "${TARBALL}" DESTINATION "${WORK}")
set(tree "${WORK}/${source}-${upstream}")
if(NOT IS_DIRECTORY "${tree}")
  message(FATAL_ERROR "${TARBALL} does not unpack into ${source}-${upstream}/")
endif()
file(COPY "${DEBIAN}" DESTINATION "${tree}")

execute_process(COMMAND dpkg-buildpackage -us -uc WORKING_DIRECTORY "${tree}"
                COMMAND_ERROR_IS_FATAL ANY)
file(GLOB changes "${WORK}/*.changes")
execute_process(COMMAND lintian --pedantic --display-info
                        --fail-on error,warning,info,pedantic ${changes}
                COMMAND_ERROR_IS_FATAL ANY)
