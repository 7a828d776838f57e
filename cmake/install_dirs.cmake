include_guard(GLOBAL)

# Install directories: the standard CMAKE_INSTALL_<dir> cache variables that
# packaging tools pass, defined here by hand. Each is relative to the prefix
# unless it is given as an absolute path; CMAKE_INSTALL_FULL_<dir> is the
# absolute form. A cache entry left empty takes its default from the entries
# it depends on, so that changing DATAROOTDIR, say, moves MANDIR along with it.
#
# The compiled-in catalog directory is CMAKE_INSTALL_FULL_LOCALEDIR, so the
# program looks for its catalogs exactly where the install step puts them.

# ostrel_install_dir(NAME default docstring)
macro(ostrel_install_dir name default doc)
  set(CMAKE_INSTALL_${name} "" CACHE STRING "${doc} (empty: ${default})")
  if(CMAKE_INSTALL_${name} STREQUAL "")
    set(CMAKE_INSTALL_${name} "${default}")
  endif()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${name}}")
    set(CMAKE_INSTALL_FULL_${name} "${CMAKE_INSTALL_${name}}")
  else()
    set(CMAKE_INSTALL_FULL_${name} "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_${name}}")
  endif()
endmacro()

ostrel_install_dir(BINDIR "bin" "User programs")
ostrel_install_dir(DATAROOTDIR "share" "Read-only architecture-independent data root")
ostrel_install_dir(DATADIR "${CMAKE_INSTALL_DATAROOTDIR}"
                   "Read-only architecture-independent data")
ostrel_install_dir(MANDIR "${CMAKE_INSTALL_DATAROOTDIR}/man" "Manual pages")
ostrel_install_dir(LOCALEDIR "${CMAKE_INSTALL_DATAROOTDIR}/locale" "Message catalogs")
ostrel_install_dir(DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${OSTREL_COMMAND}" "Documentation")

# The installed program finds its catalogs only under the prefix it was
# configured for. "cmake --install --prefix DIR" puts the files under DIR all
# the same, so say so when the two differ: a packager staging a tree wants
# DESTDIR, and anyone else a new configure.
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_LOCALEDIR}")
  install(CODE "
    if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
      message(WARNING \"Installing into the prefix \${CMAKE_INSTALL_PREFIX}, but \"
        \"${OSTREL_COMMAND} was configured for the prefix ${CMAKE_INSTALL_PREFIX}: \"
        \"the installed program looks for its message catalogs in \"
        \"${CMAKE_INSTALL_FULL_LOCALEDIR}, not under \${CMAKE_INSTALL_PREFIX}, \"
        \"and shows every text untranslated until they are there. To stage an \"
        \"installation for a package, keep the configured prefix and set \"
        \"DESTDIR; to install elsewhere, configure again with \"
        \"-DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX}.\")
    endif()")
endif()

# Directories that the install step creates get these modes whatever the
# builder's umask; files get theirs from install() itself.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
