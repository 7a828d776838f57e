# Makes the root in which qemu-user runs a cross build's programs (its -L):
#   cmake -DARCH=arm64 -DTRIPLET=<the multiarch tuple> -DROOT=<dir> -DWORK=<dir>
#         -DLOCALEDEF=<localedef> -DBYTE_ORDER=BIG_ENDIAN|LITTLE_ENDIAN
#         -DSTAMP=<file> -P emulator_root.cmake
# The root is the architecture's own C library package, downloaded with
# apt-get (dpkg must know the architecture: tools/deps adds it) and unpacked,
# never installed: its dynamic linker, C library and character-set conversion
# modules at the paths the C library looks for them. The C++ runtime comes
# from the -cross packages that the programs were linked against, and the
# C.UTF-8 locale is made in the target's byte order: the build machine's own
# would be read through the root, and a big-endian C library rejects it.
foreach(var ARCH TRIPLET ROOT WORK LOCALEDEF BYTE_ORDER STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "emulator_root.cmake: ${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE "${ROOT}" "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND apt-get download libc6:${ARCH} WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB debs "${WORK}/libc6_*_${ARCH}.deb")
list(LENGTH debs found)
if(NOT status EQUAL 0 OR NOT found EQUAL 1)
  message(FATAL_ERROR "apt-get download libc6:${ARCH} failed; dpkg needs the architecture "
                      "${ARCH} and apt its package list (tools/deps):\n${log}")
endif()
execute_process(COMMAND dpkg-deb -x ${debs} "${ROOT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x ${debs} failed")
endif()

foreach(library libstdc++.so.6 libgcc_s.so.1)
  file(CREATE_LINK "/usr/${TRIPLET}/lib/${library}" "${ROOT}/usr/lib/${TRIPLET}/${library}"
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
