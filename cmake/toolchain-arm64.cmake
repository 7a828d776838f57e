# 64-bit Arm (aarch64) programs from a Debian system, with
# crossbuild-essential-arm64 and qemu-user (tools/deps):
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
# ctest runs the tests under qemu-aarch64. See cross_debian.cmake.
set(OSTREL_CROSS_ARCH arm64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(OSTREL_CROSS_QEMU qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/cross_debian.cmake")
