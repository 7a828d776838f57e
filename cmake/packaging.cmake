# The Debian layout of the installed tree, and the control data that
# tools/package builds the Debian packages from with dpkg's own tools
# (dpkg-shlibdeps, dpkg-gencontrol, dpkg-deb), as a Debian source package
# would: <build>/debian/control and <build>/debian/changelog.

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
  ostrel_install_gzipped("${changelog}" "${CMAKE_INSTALL_DOCDIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/debian/copyright"
          DESTINATION "${CMAKE_INSTALL_DOCDIR}")

  configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/control.in"
                 "${PROJECT_BINARY_DIR}/debian/control" @ONLY)
  configure_file("${changelog}" "${PROJECT_BINARY_DIR}/debian/changelog" COPYONLY)
endif()
