# GMP's portable C for the host's benchmarks (cmake/built-peers.cmake):
# Debian's GMP is its x86-64 assembly build, with no run-time switch to its
# C, so the portable figure needs a build of its own (library only, about
# a minute and a half the first time). When it cannot be fetched or built,
# the benchmarks go on without that column.
include(${CMAKE_CURRENT_LIST_DIR}/built-peers.cmake)
execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine OUTPUT_VARIABLE qz_host_triple
                OUTPUT_STRIP_TRAILING_WHITESPACE)
qz_build_peers(TRIPLE ${qz_host_triple} FLAVOURS gmp_portable)
if(DEFINED QZ_BUILT_PEER_GMP_PORTABLE_MISSING)
  message(STATUS "benchmarks without GMP's portable C: ${QZ_BUILT_PEER_GMP_PORTABLE_MISSING}")
endif()
