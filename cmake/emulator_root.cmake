# Makes the root in which qemu-user runs a cross build's programs (its -L):
#   cmake -DARCH=<Debian architecture> -DMULTIARCH=<multiarch tuple>
#         -DTRIPLET=<cross triplet> -DSUITE=<Debian release, or empty> -DROOT=<dir>
#         -DWORK=<dir> -DLOCALEDEF=<localedef> -DBYTE_ORDER=BIG_ENDIAN|LITTLE_ENDIAN
#         -DSTAMP=<file> -P emulator_root.cmake
# The root is the architecture's own C library package, downloaded with
# apt-get and unpacked, never installed: its dynamic linker, C library and
# character-set conversion modules at the paths the C library looks for them.
# With SUITE empty the package comes through the machine's apt sources (dpkg
# must know the architecture: tools/deps --cross adds it); otherwise from that
# release on the Debian mirror that the machine's apt sources name, through an
# apt configuration in WORK, which leaves the machine's package lists and
# caches alone. The C++ runtime comes
# from the -cross packages that the programs were linked against, and the
# C.UTF-8 locale is made in the target's byte order: the build machine's own
# would be read through the root, and a big-endian C library rejects it.
foreach(var ARCH MULTIARCH TRIPLET ROOT WORK LOCALEDEF BYTE_ORDER STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "emulator_root.cmake: ${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE "${ROOT}" "${WORK}")
file(MAKE_DIRECTORY "${WORK}/download")
set(from "the machine's apt sources; dpkg needs the architecture ${ARCH} and apt its package "
         "list (tools/deps --cross ${ARCH})")
set(apt_env)
if(SUITE)
  set(apt "${WORK}/apt")
  foreach(dir etc/sources.list.d etc/preferences.d state/lists/partial cache/archives/partial)
    file(MAKE_DIRECTORY "${apt}/${dir}")
  endforeach()
  file(TOUCH "${apt}/state/status")
  # The mirror of the machine's own Debian sources (not their security
  # archive), whose keyring signs every Debian release.
  execute_process(COMMAND apt-get indextargets --format "$(REPO_URI)" "Identifier: Packages"
                          "Label: Debian"
                  OUTPUT_VARIABLE mirror ERROR_QUIET)
  string(REGEX MATCH "^[^\n]+" mirror "${mirror}")
  if(NOT mirror)
    message(FATAL_ERROR "No C library of ${ARCH} for the emulator: the machine's apt sources "
                        "name no Debian mirror to fetch Debian ${SUITE} from "
                        "(OSTREL_EMULATOR_SUITE)")
  endif()
  file(WRITE "${apt}/etc/sources.list"
       "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
       "${mirror} ${SUITE} main\n")
  file(WRITE "${apt}/apt.conf"
       "Dir::State \"${apt}/state\";\n"
       "Dir::State::status \"${apt}/state/status\";\n"
       "Dir::Cache \"${apt}/cache\";\n"
       "Dir::Etc::SourceList \"${apt}/etc/sources.list\";\n"
       "Dir::Etc::SourceParts \"${apt}/etc/sources.list.d\";\n"
       "Dir::Etc::Preferences \"${apt}/etc/preferences\";\n"
       "Dir::Etc::PreferencesParts \"${apt}/etc/preferences.d\";\n"
       "APT::Architecture \"${ARCH}\";\n"
       "APT::Architectures { \"${ARCH}\"; };\n"
       "Acquire::Languages \"none\";\n")
  set(apt_env "${CMAKE_COMMAND}" -E env "APT_CONFIG=${apt}/apt.conf")
  set(from "Debian ${SUITE} on ${mirror} (OSTREL_EMULATOR_SUITE)")
  execute_process(COMMAND ${apt_env} apt-get update -q RESULT_VARIABLE status
                  OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "No C library of ${ARCH} for the emulator: apt-get update of ${from} "
                        "failed:\n${log}")
  endif()
endif()
execute_process(COMMAND ${apt_env} apt-get download libc6:${ARCH}
                WORKING_DIRECTORY "${WORK}/download"
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB debs "${WORK}/download/libc6_*_${ARCH}.deb")
list(LENGTH debs found)
if(NOT status EQUAL 0 OR NOT found EQUAL 1)
  message(FATAL_ERROR "No C library of ${ARCH} for the emulator: apt-get download "
                      "libc6:${ARCH} from ${from} failed:\n${log}")
endif()
execute_process(COMMAND dpkg-deb -x ${debs} "${ROOT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x ${debs} failed")
endif()

# A link of the package to an absolute path (ppc64el's /lib64/ld64.so.2 ->
# /lib/<multiarch tuple>/ld64.so.2) would be followed on the build
# machine, outside the root: it is made relative, to the same file inside.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${ROOT}/*")
foreach(entry IN LISTS entries)
  if(IS_SYMLINK "${entry}")
    file(READ_SYMLINK "${entry}" target)
    if(IS_ABSOLUTE "${target}")
      get_filename_component(dir "${entry}" DIRECTORY)
      file(RELATIVE_PATH target "${dir}" "${ROOT}${target}")
      file(REMOVE "${entry}")
      file(CREATE_LINK "${target}" "${entry}" SYMBOLIC)
    endif()
  endif()
endforeach()

# A release that keeps everything under /usr (Debian 13) leaves /lib and
# /lib64 to the usrmerge links of the installed system, which the dynamic
# linker's path in every program goes through.
file(GLOB usr_libs LIST_DIRECTORIES true RELATIVE "${ROOT}/usr" "${ROOT}/usr/lib*")
foreach(lib IN LISTS usr_libs)
  if(lib MATCHES "^lib(32|64|x32|o32)?$" AND IS_DIRECTORY "${ROOT}/usr/${lib}" AND NOT EXISTS "${ROOT}/${lib}")
    file(CREATE_LINK "usr/${lib}" "${ROOT}/${lib}" SYMBOLIC)
  endif()
endforeach()

# The C++ runtime of the -cross packages, on the build machine, outside the
# root: these links are made after the ones above, and stay absolute.
file(MAKE_DIRECTORY "${ROOT}/usr/lib/${MULTIARCH}")
foreach(library libstdc++.so.6 libgcc_s.so.1)
  file(CREATE_LINK "/usr/${TRIPLET}/lib/${library}" "${ROOT}/usr/lib/${MULTIARCH}/${library}"
       SYMBOLIC)
endforeach()

if(BYTE_ORDER STREQUAL "BIG_ENDIAN")
  set(order --big-endian)
else()
  set(order --little-endian)
endif()
file(MAKE_DIRECTORY "${ROOT}/usr/lib/locale")
execute_process(COMMAND "${LOCALEDEF}" ${order} -i C -f UTF-8 "${ROOT}/usr/lib/locale/C.utf8"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "localedef ${order} -i C -f UTF-8 failed")
endif()
file(TOUCH "${STAMP}")
