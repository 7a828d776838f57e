# The Debian packages, built from the release tarball by debhelper as Debian
# builds them, in <build>/deb: cmake --build <build> --target deb. The release
# tarball carries no debian directory, so a tree unpacked from it has no such
# target.
if(EXISTS "${PROJECT_SOURCE_DIR}/debian/changelog")
  add_custom_target(
    deb
    COMMAND "${CMAKE_COMMAND}" "-DTARBALL=${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}.tar.xz"
            "-DDEBIAN=${PROJECT_SOURCE_DIR}/debian" "-DWORK=${PROJECT_BINARY_DIR}/deb"
            -P "${PROJECT_SOURCE_DIR}/cmake/debian_package.cmake"
    USES_TERMINAL VERBATIM)
  add_dependencies(deb dist)
endif()
