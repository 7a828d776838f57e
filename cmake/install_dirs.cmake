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
  get_filename_component(ostrel_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  install(CODE "
    get_filename_component(ostrel_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    if(NOT ostrel_prefix STREQUAL \"${ostrel_prefix}\")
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

# Directories that the install step creates are made 755 whatever the
# builder's umask: file(INSTALL) makes missing directories with mkdir, which
# the umask narrows, so every install destination is registered with
# ostrel_install_destination() and made first, before any file is installed,
# each missing component with an explicit mode. Directories that exist
# already are left as they are. Each directory made is added to
# install_directories.txt in the build tree (DESTDIR included), so that the
# uninstall target removes the directories an install made and no other.
set_property(GLOBAL PROPERTY OSTREL_INSTALL_DESTINATIONS)
function(ostrel_install_destination dir)
  set_property(GLOBAL APPEND PROPERTY OSTREL_INSTALL_DESTINATIONS "${dir}")
endfunction()
install(CODE "include(\"${PROJECT_BINARY_DIR}/install_directories.cmake\")")

# Called once every destination is registered: writes the script that the
# first install rule above runs.
function(ostrel_write_install_directories)
  get_property(destinations GLOBAL PROPERTY OSTREL_INSTALL_DESTINATIONS)
  list(REMOVE_DUPLICATES destinations)
  set(script "# Makes the install destinations, written by CMake.\nforeach(ostrel_dir IN ITEMS\n")
  foreach(dir IN LISTS destinations)
    if(IS_ABSOLUTE "${dir}")
      string(APPEND script "    \"${dir}\"\n")
    else()
      string(APPEND script "    \"\${CMAKE_INSTALL_PREFIX}/${dir}\"\n")
    endif()
  endforeach()
  string(APPEND script [=[
    )
  get_filename_component(ostrel_path "$ENV{DESTDIR}${ostrel_dir}" ABSOLUTE)
  string(REGEX REPLACE "^/+" "" ostrel_path "${ostrel_path}")
  string(REPLACE "/" ";" ostrel_components "${ostrel_path}")
  set(ostrel_path "")
  foreach(ostrel_component IN LISTS ostrel_components)
    string(APPEND ostrel_path "/${ostrel_component}")
    if(NOT EXISTS "${ostrel_path}")
      file(MAKE_DIRECTORY "${ostrel_path}")
      file(CHMOD "${ostrel_path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      file(APPEND "@PROJECT_BINARY_DIR@/install_directories.txt" "${ostrel_path}\n")
    endif()
  endforeach()
endforeach()
]=])
  file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/install_directories.cmake"
       CONTENT "${script}" @ONLY)
endfunction()
