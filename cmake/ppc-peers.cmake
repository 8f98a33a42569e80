# The independent peers cross-built for the ppc target (cmake/built-peers.cmake;
# the first configure takes a few minutes): qz_peer_<flavour> for nettle
# (portable C), gmp (GMP's default, with its PowerPC assembly), gmp_portable
# (GMP's portable C) and sodium.
include(${CMAKE_CURRENT_LIST_DIR}/built-peers.cmake)
option(QZ_PPC_PEERS "Cross-build the independent peers for the ppc tests and benchmarks" ON)
set(QZ_PPC_PEER_FLAVOURS gmp gmp_portable nettle sodium)
if(QZ_PPC_PEERS)
  qz_build_peers(TRIPLE powerpc-linux-gnu CFLAGS ${QZ_PPC_CODE_FLAGS} FLAVOURS ${QZ_PPC_PEER_FLAVOURS})
else()
  foreach(flavour ${QZ_PPC_PEER_FLAVOURS})
    string(TOUPPER ${flavour} upper)
    set(QZ_BUILT_PEER_${upper}_MISSING "QZ_PPC_PEERS is off")
  endforeach()
endif()

# The cross-checks of a peer that is missing are left out of the test
# programs; one test per such peer says so, and why (skipped, or failed
# under CI: qz_add_missing_peer_test in cmake/tests.cmake).
function(qz_report_missing_ppc_peers)
  foreach(flavour ${QZ_PPC_PEER_FLAVOURS})
    string(TOUPPER ${flavour} upper)
    if(DEFINED QZ_BUILT_PEER_${upper}_MISSING)
      qz_add_missing_peer_test(ppc_peer_${flavour} "no ppc ${flavour}: ${QZ_BUILT_PEER_${upper}_MISSING}")
    endif()
  endforeach()
endfunction()
