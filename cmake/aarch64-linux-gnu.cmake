# Cross-builds for arm64 with Debian's aarch64-linux-gnu compilers and the arm64 libraries of a
# multiarch install (/usr/lib/aarch64-linux-gnu); programs built for the tests run under
# qemu-aarch64, which finds the arm64 loader and libraries there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
