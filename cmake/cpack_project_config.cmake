# Read by cpack before it makes each package. A source package holds the
# source tree as it stands, not an installation under the prefix.
if(CPACK_INSTALLED_DIRECTORIES)
  unset(CPACK_PACKAGING_INSTALL_PREFIX)
endif()
