# 32-bit x86 build on a 64-bit Debian host: GCC with -m32 (g++-multilib), the i386 multiarch
# packages of TBB and GoogleTest, and tests run through qemu-user since the host cannot execute
# 32-bit programs itself. Every 32-bit specific of the project lives in this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# SSE2 arithmetic instead of the x87 unit: doubles are rounded as in the 64-bit build, so that
# both deliverables compute the same results.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Debian's multiarch layout: libraries and package configs under /usr/lib/i386-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)

# "-L /" makes qemu load the i386 dynamic loader and libraries from the host's multiarch tree.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /)
