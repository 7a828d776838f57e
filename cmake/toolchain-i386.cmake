# 32-bit x86 programs from a 64-bit Debian system, with g++-12-multilib:
#   cmake -S . -B build-i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i386.cmake
# GoogleTest is built from its packaged source for this word size; the
# packaged Google Benchmark is 64-bit only, so there are no benchmarks.
set(i386_flags "-m32")

# The kernel's <asm/...> headers are the same for both word sizes, but only
# the 64-bit multiarch directory holds them, and -m32 does not search it.
# The unversioned multilib package links them as /usr/include/asm; it cannot
# be installed beside the cross compilers, so without that link the build
# tree gets one of its own, searched after every system directory.
if(NOT EXISTS /usr/include/asm)
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                  OUTPUT_VARIABLE build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(asm_dir "${CMAKE_BINARY_DIR}/i386-include")
  file(MAKE_DIRECTORY "${asm_dir}")
  file(CREATE_LINK "/usr/include/${build_multiarch}/asm" "${asm_dir}/asm" SYMBOLIC)
  string(APPEND i386_flags " -idirafter ${asm_dir}")
endif()

set(CMAKE_C_FLAGS_INIT "${i386_flags}")
set(CMAKE_CXX_FLAGS_INIT "${i386_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
