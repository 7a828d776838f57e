# The musl C library, through Debian's musl-tools:
#   cmake -S . -B build-musl -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-musl.cmake
# musl-gcc is the system's compiler driver told to use musl's headers, start
# files and library instead of the system's. The C++ sources use only the C
# library's headers and the header-only parts of the C++ one, and link with
# the C driver; musl-g++ beside this file compiles them through musl-gcc with
# g++ in place of gcc. There is no C++
# library for musl on Debian, hence no unit tests and no benchmarks: the build
# makes the program and runs the end-to-end cases.
find_program(OSTREL_MUSL_GCC musl-gcc)
if(NOT OSTREL_MUSL_GCC)
  message(FATAL_ERROR "musl-gcc not found: install musl-tools (tools/deps --ci)")
endif()
set(CMAKE_C_COMPILER "${OSTREL_MUSL_GCC}")
set(CMAKE_CXX_COMPILER "${CMAKE_CURRENT_LIST_DIR}/musl-g++")
set(OSTREL_UNIT_TESTS OFF CACHE BOOL "Build the GoogleTest unit tests")
set(OSTREL_BENCH OFF CACHE BOOL "Build the benchmarks")
