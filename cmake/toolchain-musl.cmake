# The musl C library, through Debian's musl-tools:
#   cmake -S . -B build-musl -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-musl.cmake
# musl-gcc compiles C and links against musl. The C++ sources use only the C
# library's headers and link with the C driver, so g++ compiles them with the
# same specs file, which swaps the system's headers for musl's. There is no
# C++ library for musl on Debian, hence no unit tests and no benchmarks: the
# build makes the program and runs the end-to-end cases.
file(GLOB ostrel_musl_specs "/usr/lib/*-linux-musl/musl-gcc.specs"
     "/usr/local/musl/lib/musl-gcc.specs")
if(NOT ostrel_musl_specs)
  message(FATAL_ERROR "musl-gcc.specs not found: install musl-tools (tools/deps)")
endif()
list(GET ostrel_musl_specs 0 ostrel_musl_specs)
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CXX_FLAGS_INIT "-specs=${ostrel_musl_specs}")
set(OSTREL_UNIT_TESTS OFF CACHE BOOL "Build the GoogleTest unit tests")
set(OSTREL_BENCH OFF CACHE BOOL "Build the benchmarks")
