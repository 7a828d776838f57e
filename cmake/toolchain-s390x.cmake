# 64-bit IBM Z (s390x) programs, big-endian, from a Debian system, with
# crossbuild-essential-s390x and qemu-user (tools/deps):
#   cmake -S . -B build-s390x -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-s390x.cmake
# ctest runs the tests under qemu-s390x. See cross_debian.cmake.
set(OSTREL_CROSS_ARCH s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(OSTREL_CROSS_QEMU qemu-s390x)
# With clang: ld.lld 14 cannot link s390x programs, binutils' linker can.
set(OSTREL_CROSS_CLANG_LINKER_FLAGS -fuse-ld=bfd)
include("${CMAKE_CURRENT_LIST_DIR}/cross_debian.cmake")
