# Makes the source tarball TARBALL (DIST_NAME.tar.xz, with DIST_NAME/ as its
# top directory) and TARBALL.sha256 from the commit checked out in the git
# work tree SOURCE_DIR, in WORK_DIR. Run by the dist target:
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DTARBALL=... -DDIST_NAME=...
#         -DEPOCH=... -DPROJECT_NAME=... -DPROJECT_VERSION=... -P dist.cmake
#
# The tarball holds what a build and its tests need: every committed file but
# the repository's own (its dot-files and .ci/), debian/, which a Debian
# source package carries beside the tarball, and doc/perf/, the measurements
# that the README of the repository shows. packaging/ostrel.rpm.in is
# replaced by the RPM build file it makes, which "rpmbuild -ta" looks for.
# Two runs give the same bytes: names sorted, owner and group 0, modes 644
# and 755, EPOCH (the release date) as every time stamp, xz on one thread.
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR WORK_DIR TARBALL DIST_NAME EPOCH PROJECT_NAME PROJECT_VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "dist.cmake: ${var} is not set")
  endif()
endforeach()

# A run that fails leaves no tarball of an earlier commit behind.
file(REMOVE "${TARBALL}" "${TARBALL}.sha256")

find_program(GIT git)
find_program(TAR NAMES gtar tar)
find_program(XZ xz)
foreach(tool GIT TAR XZ)
  if(NOT ${tool})
    string(TOLOWER "${tool}" name)
    message(FATAL_ERROR "dist: ${name} is not installed")
  endif()
endforeach()

# The tarball comes from the repository's own commit: a tree unpacked from a
# tarball, even inside another repository, has none.
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status ERROR_QUIET)
if(status EQUAL 0)
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${SOURCE_DIR}" source)
endif()
if(NOT status EQUAL 0 OR NOT top STREQUAL source)
  message(FATAL_ERROR "dist: ${SOURCE_DIR} is not a git work tree; the source tarball "
                      "is made from a commit of the repository")
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changes)
if(NOT changes STREQUAL "")
  message(WARNING "dist: the work tree has changes that are not committed; the tarball "
                  "holds the commit HEAD without them:\n${changes}")
endif()

set(stage "${WORK_DIR}/${DIST_NAME}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${GIT}" -C "${SOURCE_DIR}" archive --format=tar "--prefix=${DIST_NAME}/" HEAD
          -- . ":(exclude).*" ":(exclude)debian" ":(exclude)doc/perf"
  COMMAND "${TAR}" -xf - -C "${WORK_DIR}"
  RESULTS_VARIABLE statuses)
if(NOT statuses MATCHES "^0;0$")
  message(FATAL_ERROR "dist: git archive of HEAD failed (${statuses})")
endif()

set(rpm_in "${stage}/packaging/${PROJECT_NAME}.rpm.in")
if(NOT EXISTS "${rpm_in}")
  message(FATAL_ERROR "dist: HEAD has no packaging/${PROJECT_NAME}.rpm.in")
endif()
# The RPM changelog's entry is dated with the release.
set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
string(TIMESTAMP OSTREL_RPM_DATE "%a %b %d %Y" UTC)
# rpmbuild -ta finds the build file in the tarball by the extension it reads.
configure_file("${rpm_in}" "${stage}/packaging/${PROJECT_NAME}.spec" @ONLY)
file(REMOVE "${rpm_in}")

set(partial "${TARBALL}.part")
execute_process(
  COMMAND "${TAR}" --format=ustar --sort=name --owner=0 --group=0 --numeric-owner
          "--mtime=@${EPOCH}" --mode=u=rwX,go=rX -cf - -C "${WORK_DIR}" "${DIST_NAME}"
  COMMAND "${XZ}" -6 --threads=1 -c
  OUTPUT_FILE "${partial}"
  RESULTS_VARIABLE statuses)
if(NOT statuses MATCHES "^0;0$")
  file(REMOVE "${partial}")
  message(FATAL_ERROR "dist: tar or xz failed (${statuses})")
endif()
file(RENAME "${partial}" "${TARBALL}")
file(REMOVE_RECURSE "${WORK_DIR}")

file(SHA256 "${TARBALL}" sum)
get_filename_component(name "${TARBALL}" NAME)
# The form sha256sum -c reads.
file(WRITE "${TARBALL}.sha256" "${sum}  ${name}\n")
message(STATUS "Wrote ${TARBALL} and ${name}.sha256")
