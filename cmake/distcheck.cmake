# Checks the source tarball TARBALL as a user of it would meet it: unpacks it
# in WORK_DIR, makes the unpacked tree read-only, configures it with
# CONFIGURE_ARGS and builds it out of tree, runs its tests, installs it under
# a staging directory (DESTDIR) and uninstalls it again. Fails when a step
# fails, so when the tarball lacks a file that the build or a test needs, or
# when anything is left in the staging directory. Run by the distcheck target:
#   cmake -DTARBALL=... -DDIST_NAME=... -DWORK_DIR=... -DCONFIGURE_ARGS=...
#         -DJOBS=... -P distcheck.cmake
cmake_minimum_required(VERSION 3.25)

set(source "${WORK_DIR}/${DIST_NAME}")
set(build "${WORK_DIR}/build")
set(stage "${WORK_DIR}/stage")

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

step("configuring" "${CMAKE_COMMAND}" -S "${source}" -B "${build}" ${CONFIGURE_ARGS})
step("building" "${CMAKE_COMMAND}" --build "${build}" -j "${JOBS}")
# The end-to-end cases under memcheck take long and test the program, not the
# tarball; the tree's own build runs them.
step("testing" "${CMAKE_COMMAND}" -E env "CTEST_OUTPUT_ON_FAILURE=1"
     "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -j "${JOBS}" -E "^cli[.]memcheck$")

step("installing into ${stage}"
     "${CMAKE_COMMAND}" -E env "DESTDIR=${stage}" "${CMAKE_COMMAND}" --install "${build}")
step("uninstalling from ${stage}"
     "${CMAKE_COMMAND}" -E env "DESTDIR=${stage}" "${CMAKE_COMMAND}" --build "${build}"
     --target uninstall)
if(EXISTS "${stage}")
  file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/*")
  list(JOIN left "\n  " left)
  message(FATAL_ERROR "distcheck: the uninstall left in ${stage}:\n  ${left}")
endif()

execute_process(COMMAND chmod -R u+w "${WORK_DIR}")
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "distcheck: ${DIST_NAME}.tar.xz builds, tests, installs and uninstalls")
