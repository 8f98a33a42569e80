# 32-bit big-endian PowerPC; programs run under qemu-ppc, on the 7450 (G4,
# AltiVec) unless QEMU_CPU names another processor model (cmake/ppc-emulator).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)
set(CMAKE_ASM_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_FIND_ROOT_PATH /usr/powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/ppc-emulator)
# The AltiVec unit is not on every processor the platform runs on: only the
# vector back ends use it, chosen at run time by the capability word.
set(QZ_PPC_CODE_FLAGS -mcpu=7450 -mno-altivec)
add_compile_options(${QZ_PPC_CODE_FLAGS})
