# Binary packages, made by CPack from the install rules: a Debian package and
# a tarball of the same tree ("cmake --build <dir> --target package"; the
# script tools/package builds them as Debian wants them and runs lintian).
# "--target package_source" makes a tarball of the sources.

# The packaged files lie under the prefix that the program was configured
# with, since the catalog directory compiled into it follows that prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_VENDOR "The Quorvin Ostrel Authors")
set(CPACK_PACKAGE_CONTACT "Quorvin Ostrel Authors <${OSTREL_BUG_ADDRESS}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${OSTREL_HOME_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print a friendly, customizable greeting")
set(CPACK_PACKAGE_DESCRIPTION
    "ostrel prints a friendly greeting, translated into the user's language
through the system's message catalogs, or a greeting given on its command
line. It is small on purpose: a model of a well-made command, with exact
option handling, uniform diagnostics and a check at exit that no output
was lost.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Computed from the binary by dpkg-shlibdeps (from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack_project_config.cmake")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/_[^/]*/" "__pycache__/" "\\\\.pyc$")

if(OSTREL_DEBIAN_LAYOUT)
  # The package's own changelog (its version must be the project's) and its
  # machine-readable copyright file, which stands in for LICENSE.
  set(changelog "${PROJECT_SOURCE_DIR}/cmake/debian/changelog")
  file(STRINGS "${changelog}" entry LIMIT_COUNT 1)
  if(NOT entry MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "The first entry of ${changelog} is not for version "
                        "${PROJECT_VERSION}: ${entry}")
  endif()
  include("${PROJECT_SOURCE_DIR}/cmake/install_gzipped.cmake")
  ostrel_install_gzipped("${changelog}" "${OSTREL_DOCDIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/debian/copyright" DESTINATION "${OSTREL_DOCDIR}")
  # Stripped further, as Debian's own tools strip: without the compilers'
  # .comment and .note sections.
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                  --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${OSTREL_BINDIR}/ostrel\"
                  COMMAND_ERROR_IS_FATAL ANY)")
endif()

include(CPack)
