# Peers' portable C for the host's benchmarks (cmake/built-peers.cmake):
# Debian's GMP is its x86-64 assembly build, with no run-time switch to its
# C, and Debian's nettle keeps its x86-64 assembly for the prime curves'
# reductions whatever NETTLE_FAT_OVERRIDE says, so the portable figures
# need builds of their own (libraries only, two to three minutes the first
# time): GMP's portable C, and nettle's portable C over GMP's default (as
# the ppc build links it). Their targets are qz_built_<flavour>, beside the
# system's qz_peer_gmp and qz_peer_nettle. When one cannot be fetched or
# built, the benchmarks go on without its column.
include(${CMAKE_CURRENT_LIST_DIR}/built-peers.cmake)
execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine OUTPUT_VARIABLE qz_host_triple
                OUTPUT_STRIP_TRAILING_WHITESPACE)
qz_build_peers(TRIPLE ${qz_host_triple} FLAVOURS gmp_portable gmp nettle TARGET_PREFIX qz_built_)
foreach(flavour gmp_portable nettle)
  string(TOUPPER ${flavour} upper)
  if(DEFINED QZ_BUILT_PEER_${upper}_MISSING)
    message(STATUS "benchmarks without the built ${flavour}: ${QZ_BUILT_PEER_${upper}_MISSING}")
  endif()
endforeach()
