include_guard(GLOBAL)

# The release: its date as a time stamp, the source tarball (dist), the check
# that the tarball builds, tests, installs and uninstalls on its own
# (distcheck), and the removal of what an install wrote (uninstall).

if(NOT OSTREL_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "OSTREL_RELEASE_DATE must be a date YYYY-MM-DD, not \"${OSTREL_RELEASE_DATE}\"")
endif()
# The date's midnight UTC in seconds since the epoch, by the proleptic
# Gregorian calendar: days before the month counted from March, so that the
# leap day ends a year.
math(EXPR ostrel_y "${CMAKE_MATCH_1}")
math(EXPR ostrel_m "${CMAKE_MATCH_2}")
math(EXPR ostrel_d "${CMAKE_MATCH_3}")
if(ostrel_m LESS 3)
  math(EXPR ostrel_y "${ostrel_y} - 1")
  math(EXPR ostrel_m "${ostrel_m} + 9")
else()
  math(EXPR ostrel_m "${ostrel_m} - 3")
endif()
math(EXPR OSTREL_RELEASE_EPOCH
     "(${ostrel_y} * 365 + ${ostrel_y} / 4 - ${ostrel_y} / 100 + ${ostrel_y} / 400
       + (153 * ${ostrel_m} + 2) / 5 + ${ostrel_d} - 1 - 719468) * 86400")

set(OSTREL_DIST_NAME "${PROJECT_NAME}-${PROJECT_VERSION}")
set(OSTREL_DIST_TARBALL "${PROJECT_BINARY_DIR}/${OSTREL_DIST_NAME}.tar.xz")

# What dist.cmake needs but where to write; the test of the tarball runs it
# with these too.
set(OSTREL_DIST_ARGS "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DDIST_NAME=${OSTREL_DIST_NAME}"
    "-DEPOCH=${OSTREL_RELEASE_EPOCH}" "-DPROJECT_NAME=${PROJECT_NAME}"
    "-DPROJECT_VERSION=${PROJECT_VERSION}" "-DPROJECT_DESCRIPTION=${PROJECT_DESCRIPTION}"
    "-DOSTREL_HOME_URL=${OSTREL_HOME_URL}" "-DOSTREL_PACKAGE_NAME=${OSTREL_PACKAGE_NAME}"
    "-DOSTREL_BUG_ADDRESS=${OSTREL_BUG_ADDRESS}")
# Always out of date: the tarball is made from the commit checked out, which
# the build cannot watch.
add_custom_target(dist
  COMMAND "${CMAKE_COMMAND}" ${OSTREL_DIST_ARGS} "-DWORK_DIR=${PROJECT_BINARY_DIR}/dist"
          "-DTARBALL=${OSTREL_DIST_TARBALL}" -P "${PROJECT_SOURCE_DIR}/cmake/dist.cmake"
  COMMENT "Making ${OSTREL_DIST_NAME}.tar.xz"
  VERBATIM USES_TERMINAL)

# The tarball's own build uses this build's generator and compilers.
set(ostrel_distcheck_args "-G${CMAKE_GENERATOR}" "-DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}"
                          "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}"
                          "-DOSTREL_WERROR=${OSTREL_WERROR}")
if(CMAKE_TOOLCHAIN_FILE)
  list(APPEND ostrel_distcheck_args "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}")
endif()
string(REPLACE ";" "\\;" ostrel_distcheck_args "${ostrel_distcheck_args}")
# Its job count is that of the processors it may use when it runs.
add_custom_target(distcheck
  COMMAND "${CMAKE_COMMAND}" "-DTARBALL=${OSTREL_DIST_TARBALL}" "-DDIST_NAME=${OSTREL_DIST_NAME}"
          "-DWORK_DIR=${PROJECT_BINARY_DIR}/distcheck" "-DCONFIGURE_ARGS=${ostrel_distcheck_args}"
          -P "${PROJECT_SOURCE_DIR}/cmake/distcheck.cmake"
  COMMENT "Checking ${OSTREL_DIST_NAME}.tar.xz"
  VERBATIM USES_TERMINAL)
add_dependencies(distcheck dist)

add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" "-DBINARY_DIR=${PROJECT_BINARY_DIR}"
          -P "${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake"
  COMMENT "Removing what the last install wrote"
  VERBATIM USES_TERMINAL)
