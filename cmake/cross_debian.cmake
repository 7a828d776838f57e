# What the toolchain files for Debian's cross compilers share. Each sets
# OSTREL_CROSS_ARCH (Debian's name of the architecture), CMAKE_SYSTEM_PROCESSOR
# and OSTREL_CROSS_QEMU (qemu-user's program for it), then includes this file.
#
# The compilers are those of crossbuild-essential-<arch>, named by the
# architecture's multiarch triplet, which dpkg-architecture gives; the C and
# C++ libraries are those of the -cross packages under /usr/<triplet>. With
# -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, clang compiles for
# the triplet instead, against the same libraries.
#
# The build's programs run under qemu-user (CMAKE_CROSSCOMPILING_EMULATOR),
# which has to be named: nothing starts a foreign program by itself. Its root
# (-L) is the architecture's own C library package, which the tests' build
# downloads and unpacks into the build tree (cmake/emulator_root.cmake): the
# -cross packages have no character-set conversion modules, which the test
# locales of other encodings need.
set(CMAKE_SYSTEM_NAME Linux)

execute_process(COMMAND dpkg-architecture -a${OSTREL_CROSS_ARCH} -qDEB_HOST_MULTIARCH
                OUTPUT_VARIABLE OSTREL_CROSS_TRIPLET OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_VARIABLE ostrel_cross_error RESULT_VARIABLE ostrel_cross_status)
if(NOT ostrel_cross_status EQUAL 0 OR OSTREL_CROSS_TRIPLET STREQUAL "")
  message(FATAL_ERROR "dpkg-architecture -a${OSTREL_CROSS_ARCH} failed (dpkg-dev, tools/deps): "
                      "${ostrel_cross_error}")
endif()
set(CMAKE_LIBRARY_ARCHITECTURE ${OSTREL_CROSS_TRIPLET})

if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${OSTREL_CROSS_TRIPLET}-gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${OSTREL_CROSS_TRIPLET}-g++)
endif()
if(CMAKE_CXX_COMPILER MATCHES "clang")
  set(CMAKE_C_COMPILER_TARGET ${OSTREL_CROSS_TRIPLET})
  set(CMAKE_CXX_COMPILER_TARGET ${OSTREL_CROSS_TRIPLET})
  set(CMAKE_EXE_LINKER_FLAGS_INIT "${OSTREL_CROSS_CLANG_LINKER_FLAGS}")
endif()

# Libraries, headers and packages of the target only; programs of the build
# machine (Python, msgfmt, localedef) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${OSTREL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(OSTREL_CROSS_QEMU_PROGRAM ${OSTREL_CROSS_QEMU})
if(NOT OSTREL_CROSS_QEMU_PROGRAM)
  message(FATAL_ERROR "${OSTREL_CROSS_QEMU} not found: install qemu-user (tools/deps)")
endif()
set(OSTREL_EMULATOR_ROOT "${CMAKE_BINARY_DIR}/emulator-root" CACHE PATH
    "The root in which qemu-user finds the target's C library (made by the tests' build)")
set(CMAKE_CROSSCOMPILING_EMULATOR "${OSTREL_CROSS_QEMU_PROGRAM}" -L "${OSTREL_EMULATOR_ROOT}")

# GoogleTest is built from its packaged source for the target; there is no
# Google Benchmark for it.
set(OSTREL_BENCH OFF CACHE BOOL "Build the benchmarks")
