# Checks the source tarball TARBALL as a user of it would meet it: unpacks it
# in WORK_DIR, makes the unpacked tree read-only, configures it with
# CONFIGURE_ARGS and builds it out of tree, runs its tests, installs it under
# a staging directory (DESTDIR) and uninstalls it again. Fails when a step
# fails, so when the tarball lacks a file that the build or a test needs,
# when the build or a test writes into the tree, or when anything is left in
# the staging directory. Run by the distcheck target:
#   cmake -DTARBALL=... -DDIST_NAME=... -DWORK_DIR=... -DCONFIGURE_ARGS=...
#         [-DJOBS=...] -P distcheck.cmake
#
# A read-only tree does not stop root: run as root, the steps from the
# configuring on run as the unprivileged account nobody, which owns WORK_DIR
# but not the tree. JOBS defaults to the number of processors this process
# may use.
cmake_minimum_required(VERSION 3.25)

set(source "${WORK_DIR}/${DIST_NAME}")
set(build "${WORK_DIR}/build")
set(stage "${WORK_DIR}/stage")

if(NOT JOBS)
  execute_process(COMMAND nproc OUTPUT_VARIABLE JOBS OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT JOBS MATCHES "^[1-9][0-9]*$")
    cmake_host_system_information(RESULT JOBS QUERY NUMBER_OF_LOGICAL_CORES)
  endif()
endif()

# The account the steps run as: none but this process's own, or nobody
# through setpriv when this process is root.
set(as_account)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  execute_process(COMMAND id -u nobody OUTPUT_VARIABLE account_uid
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE no_account ERROR_QUIET)
  execute_process(COMMAND id -g nobody OUTPUT_VARIABLE account_gid
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  find_program(SETPRIV setpriv)
  if(no_account OR account_uid STREQUAL "0")
    set(unchecked "this machine has no unprivileged account nobody")
  elseif(NOT SETPRIV)
    set(unchecked "setpriv (util-linux) is not installed")
  else()
    # Everything else of the environment is kept; HOME is one of WORK_DIR's.
    set(as_account "${SETPRIV}" --reuid=${account_uid} --regid=${account_gid} --clear-groups
                   -- "${CMAKE_COMMAND}" -E env "HOME=${WORK_DIR}/home" USER=nobody
                   LOGNAME=nobody)
  endif()
endif()

function(step what)
  message(STATUS "distcheck: ${what}")
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "distcheck: ${what} failed (${status}); the trees are kept in ${WORK_DIR}")
  endif()
endfunction()

# A previous run leaves a read-only tree behind when it fails.
if(EXISTS "${WORK_DIR}")
  execute_process(COMMAND chmod -R u+w "${WORK_DIR}")
  file(REMOVE_RECURSE "${WORK_DIR}")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}")
step("unpacking ${TARBALL}" "${CMAKE_COMMAND}" -E chdir "${WORK_DIR}" tar -xf "${TARBALL}")
if(NOT IS_DIRECTORY "${source}")
  message(FATAL_ERROR "distcheck: the tarball has no top directory ${DIST_NAME}/")
endif()
step("making the source tree read-only" chmod -R a-w "${source}")
if(as_account)
  step("giving ${WORK_DIR}, but not the tree, to nobody" chown nobody "${WORK_DIR}")
  execute_process(COMMAND ${as_account} test -w "${WORK_DIR}" RESULT_VARIABLE unreachable)
  if(unreachable)
    set(as_account)
    set(unchecked "nobody cannot reach ${WORK_DIR}: a directory above it is closed to others")
  endif()
endif()
if(as_account)
  execute_process(COMMAND ${as_account} "${CMAKE_COMMAND}" -E touch "${source}/.distcheck"
                  RESULT_VARIABLE written OUTPUT_QUIET ERROR_QUIET)
  if(NOT written)
    message(FATAL_ERROR "distcheck: nobody can write into the read-only tree ${source}")
  endif()
  message(STATUS "distcheck: building and testing as nobody")
elseif(unchecked)
  message(STATUS "distcheck: building and testing as root, whom the read-only tree does not "
                 "stop: ${unchecked}")
endif()
message(STATUS "distcheck: ${JOBS} jobs")

step("configuring" ${as_account} "${CMAKE_COMMAND}" -S "${source}" -B "${build}" ${CONFIGURE_ARGS})
step("building" ${as_account} "${CMAKE_COMMAND}" --build "${build}" -j "${JOBS}")
# The budgets and the end-to-end cases under memcheck test the program, not
# the tarball, and take long; the tree's own build runs them.
step("testing" ${as_account} "${CMAKE_COMMAND}" -E env "CTEST_OUTPUT_ON_FAILURE=1"
     "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -j "${JOBS}" -LE "^(budget|memcheck)$")

step("installing into ${stage}"
     ${as_account} "${CMAKE_COMMAND}" -E env "DESTDIR=${stage}" "${CMAKE_COMMAND}" --install "${build}")
step("uninstalling from ${stage}"
     ${as_account} "${CMAKE_COMMAND}" -E env "DESTDIR=${stage}" "${CMAKE_COMMAND}" --build "${build}"
     --target uninstall)
if(EXISTS "${stage}")
  file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/*")
  list(JOIN left "\n  " left)
  message(FATAL_ERROR "distcheck: the uninstall left in ${stage}:\n  ${left}")
endif()

execute_process(COMMAND chmod -R u+w "${WORK_DIR}")
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "distcheck: ${DIST_NAME}.tar.xz builds, tests, installs and uninstalls")
