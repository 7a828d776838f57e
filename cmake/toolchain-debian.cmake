# Programs for another Debian architecture, built with Debian's cross
# compilers and run under qemu-user:
#   tools/deps --cross armhf
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-debian.cmake \
#         -DOSTREL_CROSS_ARCH=armhf
# OSTREL_CROSS_ARCH is Debian's name of the architecture (dpkg-architecture -L
# lists them). ctest runs the tests under qemu-user; see doc/builds.md.
#
# The target has two names that differ on i386 alone: the triplet of the
# cross compilers (i686-linux-...), which names them, clang's target and the
# -cross packages' tree /usr/<triplet>, and the multiarch tuple that
# dpkg-architecture gives (i386-linux-...), which names the C library's own
# directories. Debian's i386 cross compilers are built for the i686, so their
# triplet is the tuple with that CPU. With -DCMAKE_C_COMPILER=clang
# -DCMAKE_CXX_COMPILER=clang++, clang compiles for the triplet, against the
# libraries of the same -cross packages.
#
# The build's programs run under qemu-user (CMAKE_CROSSCOMPILING_EMULATOR),
# which has to be named: nothing starts a foreign program by itself. Its root
# (-L) is the architecture's own C library package, which the tests' build
# downloads and unpacks into the build tree (cmake/emulator_root.cmake): the
# -cross packages have no character-set conversion modules, which the test
# locales of other encodings need.
set(CMAKE_SYSTEM_NAME Linux)

# Each try_compile reads this file again, in a project of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OSTREL_CROSS_ARCH)
if(NOT OSTREL_CROSS_ARCH)
  message(FATAL_ERROR "Name the target: -DOSTREL_CROSS_ARCH=<Debian architecture>, e.g. armhf")
endif()

# -f: inside dpkg-buildpackage the build's own DEB_HOST_* variables are in
# the environment, and dpkg-architecture would give them back instead.
execute_process(COMMAND dpkg-architecture -f -a${OSTREL_CROSS_ARCH}
                OUTPUT_VARIABLE ostrel_cross_vars ERROR_VARIABLE ostrel_cross_error
                RESULT_VARIABLE ostrel_cross_status)
if(NOT ostrel_cross_status EQUAL 0)
  message(FATAL_ERROR "dpkg-architecture -a${OSTREL_CROSS_ARCH} failed (dpkg-dev, tools/deps): "
                      "${ostrel_cross_error}")
endif()
foreach(var DEB_BUILD_ARCH DEB_HOST_MULTIARCH)
  if(NOT ostrel_cross_vars MATCHES "(^|\n)${var}=([^\n]+)")
    message(FATAL_ERROR "dpkg-architecture -a${OSTREL_CROSS_ARCH} gave no ${var}")
  endif()
  set(ostrel_${var} "${CMAKE_MATCH_2}")
endforeach()
if(OSTREL_CROSS_ARCH STREQUAL ostrel_DEB_BUILD_ARCH)
  message(FATAL_ERROR "${OSTREL_CROSS_ARCH} is the build machine's own architecture: "
                      "configure without a toolchain file")
endif()
set(OSTREL_CROSS_MULTIARCH "${ostrel_DEB_HOST_MULTIARCH}")
set(OSTREL_CROSS_TRIPLET "${OSTREL_CROSS_MULTIARCH}")
if(OSTREL_CROSS_ARCH STREQUAL "i386")
  string(REGEX REPLACE "^i386-" "i686-" OSTREL_CROSS_TRIPLET "${OSTREL_CROSS_TRIPLET}")
endif()
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${OSTREL_CROSS_TRIPLET}")
set(CMAKE_LIBRARY_ARCHITECTURE "${OSTREL_CROSS_MULTIARCH}")

if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${OSTREL_CROSS_TRIPLET}-gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${OSTREL_CROSS_TRIPLET}-g++)
endif()
if(CMAKE_CXX_COMPILER MATCHES "clang")
  set(CMAKE_C_COMPILER_TARGET ${OSTREL_CROSS_TRIPLET})
  set(CMAKE_CXX_COMPILER_TARGET ${OSTREL_CROSS_TRIPLET})
endif()

# Libraries, headers and packages of the target only; programs of the build
# machine (Python, msgfmt, localedef) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${OSTREL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-user names its programs by the triplet's CPU, but for these.
set(ostrel_qemu_cpu "${CMAKE_SYSTEM_PROCESSOR}")
if(ostrel_qemu_cpu MATCHES "^i[3-6]86$")
  set(ostrel_qemu_cpu i386)
elseif(ostrel_qemu_cpu MATCHES "^arm")
  set(ostrel_qemu_cpu arm)
elseif(ostrel_qemu_cpu STREQUAL "powerpc64le")
  set(ostrel_qemu_cpu ppc64le)
endif()
find_program(OSTREL_CROSS_QEMU qemu-${ostrel_qemu_cpu})
if(NOT OSTREL_CROSS_QEMU)
  message(FATAL_ERROR "qemu-${ostrel_qemu_cpu} not found: install qemu-user "
                      "(tools/deps --cross ${OSTREL_CROSS_ARCH})")
endif()
set(OSTREL_EMULATOR_ROOT "${CMAKE_BINARY_DIR}/emulator-root" CACHE PATH
    "The root in which qemu-user finds the target's C library (made by the tests' build)")
# Debian 12 has no riscv64: its C library comes from Debian 13, through an apt
# configuration of the build tree's own.
set(ostrel_suite "")
if(OSTREL_CROSS_ARCH STREQUAL "riscv64")
  set(ostrel_suite trixie)
endif()
set(OSTREL_EMULATOR_SUITE "${ostrel_suite}" CACHE STRING
    "The Debian release of the emulator's C library, from the machine's Debian mirror (empty: the machine's own)")
set(CMAKE_CROSSCOMPILING_EMULATOR "${OSTREL_CROSS_QEMU}" -L "${OSTREL_EMULATOR_ROOT}")

# GoogleTest is built from its packaged source for the target; there is no
# Google Benchmark for it.
set(OSTREL_BENCH OFF CACHE BOOL "Build the benchmarks")
