# The independent peers cross-built for the ppc target by
# tools/build-ppc-peers from Debian's source packages, cached in the build
# tree (the first configure fetches and builds them, a few minutes; later
# ones find them done). For each flavour built:
#   QZ_PPC_PEER_<FLAVOUR>_PREFIX  its folder, with include/ and lib/
#   qz_peer_<flavour>             an imported target to link
# with flavours nettle (portable C), gmp (GMP's default, with its PowerPC
# assembly), gmp_portable (GMP's portable C) and sodium. nettle links the
# default GMP. A flavour that could not be built has its reason in
# QZ_PPC_PEER_<FLAVOUR>_MISSING instead.
option(QZ_PPC_PEERS "Cross-build the independent peers for the ppc tests and benchmarks" ON)
set(QZ_PPC_PEERS_DIR ${CMAKE_BINARY_DIR}/peers)
# Flavour: its name in the build tree.
set(QZ_PPC_PEER_FLAVOURS gmp gmp_portable nettle sodium)
set(qz_ppc_peer_folder_gmp gmp)
set(qz_ppc_peer_folder_gmp_portable gmp-portable)
set(qz_ppc_peer_folder_nettle nettle)
set(qz_ppc_peer_folder_sodium libsodium)

if(QZ_PPC_PEERS)
  string(JOIN " " qz_ppc_peer_cflags ${QZ_PPC_CODE_FLAGS})
  execute_process(
      COMMAND ${CMAKE_COMMAND} -E env CC=${CMAKE_C_COMPILER} "CC_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}"
              "CFLAGS=${qz_ppc_peer_cflags}" ${CMAKE_SOURCE_DIR}/tools/build-ppc-peers ${QZ_PPC_PEERS_DIR})
endif()

# The state of each flavour, as the script left it.
function(qz_find_ppc_peer flavour)
  string(TOUPPER ${flavour} upper)
  set(folder ${QZ_PPC_PEERS_DIR}/${qz_ppc_peer_folder_${flavour}})
  file(GLOB stamp ${folder}-[0-9]*/.stamp)
  if(NOT QZ_PPC_PEERS)
    set(QZ_PPC_PEER_${upper}_MISSING "QZ_PPC_PEERS is off" PARENT_SCOPE)
  elseif(EXISTS ${folder}.missing)
    file(STRINGS ${folder}.missing reason LIMIT_COUNT 1)
    set(QZ_PPC_PEER_${upper}_MISSING "${reason}" PARENT_SCOPE)
  elseif(NOT stamp)
    set(QZ_PPC_PEER_${upper}_MISSING "tools/build-ppc-peers did not finish it" PARENT_SCOPE)
  else()
    get_filename_component(prefix ${stamp} DIRECTORY)
    set(QZ_PPC_PEER_${upper}_PREFIX ${prefix} PARENT_SCOPE)
  endif()
endfunction()
foreach(flavour ${QZ_PPC_PEER_FLAVOURS})
  qz_find_ppc_peer(${flavour})
endforeach()

foreach(flavour gmp gmp_portable)
  string(TOUPPER ${flavour} upper)
  if(QZ_PPC_PEER_${upper}_PREFIX)
    add_library(qz_peer_${flavour} STATIC IMPORTED GLOBAL)
    set_target_properties(qz_peer_${flavour} PROPERTIES
        IMPORTED_LOCATION ${QZ_PPC_PEER_${upper}_PREFIX}/lib/libgmp.a
        INTERFACE_INCLUDE_DIRECTORIES ${QZ_PPC_PEER_${upper}_PREFIX}/include)
  endif()
endforeach()
if(QZ_PPC_PEER_SODIUM_PREFIX)
  add_library(qz_peer_sodium STATIC IMPORTED GLOBAL)
  set_target_properties(qz_peer_sodium PROPERTIES
      IMPORTED_LOCATION ${QZ_PPC_PEER_SODIUM_PREFIX}/lib/libsodium.a
      INTERFACE_INCLUDE_DIRECTORIES ${QZ_PPC_PEER_SODIUM_PREFIX}/include)
endif()
# An imported archive, so that the link line puts GMP after it.
if(QZ_PPC_PEER_NETTLE_PREFIX AND TARGET qz_peer_gmp)
  add_library(qz_peer_nettle STATIC IMPORTED GLOBAL)
  set_target_properties(qz_peer_nettle PROPERTIES
      IMPORTED_LOCATION ${QZ_PPC_PEER_NETTLE_PREFIX}/lib/libhogweed.a
      INTERFACE_LINK_LIBRARIES "${QZ_PPC_PEER_NETTLE_PREFIX}/lib/libnettle.a;qz_peer_gmp"
      INTERFACE_INCLUDE_DIRECTORIES ${QZ_PPC_PEER_NETTLE_PREFIX}/include)
endif()

# The cross-checks of a peer that is missing are left out of the test
# programs; one test per such peer says so, and why.
function(qz_report_missing_ppc_peers)
  foreach(flavour ${QZ_PPC_PEER_FLAVOURS})
    string(TOUPPER ${flavour} upper)
    if(DEFINED QZ_PPC_PEER_${upper}_MISSING)
      add_test(NAME ppc_peer_${flavour}
               COMMAND ${CMAKE_COMMAND} -E echo "skipped: no ppc ${flavour}: ${QZ_PPC_PEER_${upper}_MISSING}")
      set_tests_properties(ppc_peer_${flavour} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:")
    endif()
  endforeach()
endfunction()
